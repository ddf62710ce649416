#pragma once

#include "Asset/Asset.h"

namespace Zelvane {

// A font asset with its glyph atlas; drawn by the 2D renderer.
class Font : public Asset
{
public:
	static AssetType GetStaticType() { return AssetType::Font; }
	AssetType GetAssetType() const override { return GetStaticType(); }
};

}
