/*
 * Wraps SPIR-V words in an 8-byte header, tag then stage, and unwraps them again with checks.
 */
#include "D3D12StandIn/ShaderObject.h"

#include <cstring>

namespace Zelvane::D3D12StandIn {

namespace {
constexpr uint32_t ObjectTag = 0x4c58445a; // "ZDXL"
}

std::vector<uint8_t> WriteShaderObject(uint32_t stage, const std::vector<uint32_t>& words)
{
	std::vector<uint8_t> bytes(8 + words.size() * 4);
	std::memcpy(bytes.data(), &ObjectTag, 4);
	std::memcpy(bytes.data() + 4, &stage, 4);
	std::memcpy(bytes.data() + 8, words.data(), words.size() * 4);
	return bytes;
}

// The stage is written before it is checked, so on false it may hold an unchecked value.
bool ReadShaderObject(const void* bytes, size_t size, uint32_t& stage, std::vector<uint32_t>& words)
{
	uint32_t tag = 0;
	// At least five words must follow the header, which also makes the words[0] test at the end
	// valid; 28 bytes is the smallest size that passes.
	if (!bytes || size < 8 + 20 || (size - 8) % 4 != 0)
		return false;
	std::memcpy(&tag, bytes, 4);
	std::memcpy(&stage, static_cast<const uint8_t*>(bytes) + 4, 4);
	if (tag != ObjectTag || stage > 2)
		return false;
	words.resize((size - 8) / 4);
	std::memcpy(words.data(), static_cast<const uint8_t*>(bytes) + 8, size - 8);
	return words[0] == 0x07230203;
}

} // namespace Zelvane::D3D12StandIn
