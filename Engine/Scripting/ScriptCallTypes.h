#pragma once

// The types that the script-call signatures use (see ScriptCalls.table).
#include "Scripting/Host/String.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>

namespace Coral {
struct Array;
}

namespace Zelvane {
struct ScriptRaycastHit;
struct ScriptRaycastHit2D;
}
