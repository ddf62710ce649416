#pragma once

#include <cstdint>
#include <vector>

namespace Zelvane {

// Whether object bytes read from the shader cache are a whole object of the platform's compiler.
bool IsWholeD3D12ShaderObject(const std::vector<uint8_t>& object);

}
