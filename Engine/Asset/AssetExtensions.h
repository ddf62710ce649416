#pragma once

#include "Asset/Asset.h"

#include <filesystem>
#include <string_view>

namespace Zelvane {

// The asset kind of a file extension (with its leading dot, any ASCII case); None when unlisted.
AssetType AssetTypeFromExtension(std::string_view extension);
// The kind of a file by its name's extension; None for names without one (".zelvane" included).
AssetType AssetTypeFromPath(const std::filesystem::path& path);

// Whether some listed extension names the kind (none names MeshSource or Animation).
bool AssetTypeHasExtension(AssetType type);

// Number of listed extensions.
size_t AssetExtensionCount();

}
