#pragma once

#include "Asset/AssetMetadata.h"

#include <functional>
#include <string>
#include <string_view>

namespace YAML { class Node; }

namespace Zelvane {

// Parses one YAML asset document and hands the value of its root key to `read`. False, silently,
// when the root key is missing (as for empty text); false with a message naming `source` when the
// text is not YAML, holds an anchor or an alias, or `read` meets a value the library refuses.
bool ReadYamlAssetText(const std::string& text, const char* rootKey, std::string_view source,
	const std::function<void(const YAML::Node&)>& read);

// The record's file read through the VFS (pack mode) or under the asset directory.
std::string ReadAssetFileText(const AssetMetadata& metadata);

}
