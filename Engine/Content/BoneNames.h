#pragma once

#include <string>

namespace Zelvane {

// The humanoid key of a bone or channel name, so that skeletons and clips from different tools
// find each other's bones: lower case, no namespace, no separators, common aliases, side last.
std::string NormalizeBoneName(std::string name);

}
