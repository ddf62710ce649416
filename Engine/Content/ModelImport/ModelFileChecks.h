#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace Zelvane {

// What makes the model file unfit for Assimp to read, said after the file's name ("declares ...");
// nothing when the file may be read.
std::optional<std::string> OverstatedCounts(const std::filesystem::path& source);

}
