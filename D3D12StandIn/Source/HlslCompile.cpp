/*
 * Compiles HLSL to SPIR-V with shaderc and wraps it as a shader object tagged with its stage,
 * writing object only on success and errors only on failure.
 */
#include "HlslCompile.h"

#include "D3D12StandIn/ShaderObject.h"

#include <shaderc/shaderc.hpp>

namespace Zelvane::D3D12StandIn {

bool CompileHlslObject(const std::string& source, uint32_t stage, const std::string& entry, std::vector<uint8_t>& object, std::string& errors)
{
	// Indexed by stage without a range check, so the order must stay vertex, pixel, compute and
	// callers must pass 0 to 2.
	static const shaderc_shader_kind kinds[] = { shaderc_vertex_shader, shaderc_fragment_shader, shaderc_compute_shader };
	shaderc::Compiler compiler;
	shaderc::CompileOptions options;
	options.SetSourceLanguage(shaderc_source_language_hlsl);
	// SPIR-V 1.3: glslang's HLSL buffers still use the BufferBlock decoration, gone after it.
	options.SetTargetEnvironment(shaderc_target_env_vulkan, shaderc_env_version_vulkan_1_1);
	options.SetTargetSpirv(shaderc_spirv_version_1_3);
	options.SetHlslIoMapping(true);
	options.SetHlslFunctionality1(true); // keeps the input semantics for the pipeline check
	options.SetGenerateDebugInfo();
	// Despite its name the call reads HLSL here, because of the source language set above.
	const auto result = compiler.CompileGlslToSpv(source, kinds[stage], "shader.hlsl", entry.c_str(), options);
	if (result.GetCompilationStatus() != shaderc_compilation_status_success)
	{
		errors = result.GetErrorMessage();
		return false;
	}
	object = WriteShaderObject(stage, { result.cbegin(), result.cend() });
	return true;
}

} // namespace Zelvane::D3D12StandIn
