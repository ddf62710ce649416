#pragma once

#include <filesystem>

namespace Zelvane::Testing {

// Test-only: packs every file under gameFolder into a ZPK pack at packPath, named by its path
// relative to the folder with '/' separators. The player itself never writes packs.
void WriteGamePack(const std::filesystem::path& gameFolder, const std::filesystem::path& packPath);

}
