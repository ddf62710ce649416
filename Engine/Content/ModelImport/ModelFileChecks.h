#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace Assimp {
class Importer;
}

namespace Zelvane {

// Why the importer's last read failed; "unknown reason" when Assimp gave none.
std::string ImportFailureReason(const Assimp::Importer& importer);

// What makes the model file unfit for Assimp to read, said after the file's name ("declares ...");
// nothing when the file may be read.
std::optional<std::string> OverstatedCounts(const std::filesystem::path& source);

}
