#pragma once

#include "Asset/Asset.h"

#include <filesystem>
#include <string>

namespace Zelvane {

// A font asset with its glyph atlas; drawn by the 2D renderer.
class Font : public Asset
{
public:
	Font() = default;
	// Read through the VFS; a file that cannot be read leaves the font without glyphs.
	explicit Font(const std::filesystem::path& path);

	static AssetType GetStaticType() { return AssetType::Font; }
	AssetType GetAssetType() const override { return GetStaticType(); }

	// The file name up to its first '.'.
	const std::string& GetName() const { return m_Name; }

private:
	std::string m_Name;
};

}
