#include "Devices/DirectX12/D3D12ShaderObject.h"

#include "D3D12StandIn/ShaderObject.h"

#include <spirv-tools/libspirv.hpp>

namespace Zelvane {

bool IsWholeD3D12ShaderObject(const std::vector<uint8_t>& object)
{
	// The stand-in compiler's objects carry SPIR-V; a cut or overwritten one fails the validator.
	uint32_t stage = 0;
	std::vector<uint32_t> words;
	if (!D3D12StandIn::ReadShaderObject(object.data(), object.size(), stage, words))
		return false;
	spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_1);
	tools.SetMessageConsumer([](spv_message_level_t, const char*, const spv_position_t&, const char*) {});
	return tools.Validate(words.data(), words.size());
}

}
