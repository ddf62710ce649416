#pragma once

#include <cstdint>
#include <string>

namespace Zelvane {

// Text anchors are stored by name: 0 "TopLeft" to 8 "BottomRight" (row * 3 + column).
// A value outside 0..8 is written as "TopLeft"; an unknown name reads as TopLeft.
const char* TextAnchorToString(int32_t anchor);
int32_t TextAnchorFromString(const std::string& name);

}
