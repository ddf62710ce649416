#pragma once

#include "Asset/Asset.h"

namespace Zelvane {

// A mesh asset; its geometry comes with the mesh subsystem.
class Mesh : public Asset
{
public:
	static AssetType GetStaticType() { return AssetType::Mesh; }
	AssetType GetAssetType() const override { return GetStaticType(); }
};

}
