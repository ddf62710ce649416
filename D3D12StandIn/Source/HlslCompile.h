#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Zelvane::D3D12StandIn {

// HLSL of one stage (0 vertex, 1 pixel, 2 compute) through glslang's HLSL front end into a stand-in
// shader object; false with the compiler's message in errors.
bool CompileHlslObject(const std::string& source, uint32_t stage, const std::string& entry, std::vector<uint8_t>& object, std::string& errors);

} // namespace Zelvane::D3D12StandIn
