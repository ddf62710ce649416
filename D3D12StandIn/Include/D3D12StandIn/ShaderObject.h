#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Zelvane::D3D12StandIn {

// What the stand-in compiler returns as "DXIL": a tag, the stage (0 vertex, 1 pixel, 2 compute)
// and the SPIR-V of the compiled HLSL.
std::vector<uint8_t> WriteShaderObject(uint32_t stage, const std::vector<uint32_t>& words);
// False for bytes that are not such an object (cut short, another format, empty SPIR-V).
bool ReadShaderObject(const void* bytes, size_t size, uint32_t& stage, std::vector<uint32_t>& words);

} // namespace Zelvane::D3D12StandIn
