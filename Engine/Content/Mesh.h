#pragma once

#include "Asset/Asset.h"

namespace Zelvane {

// A mesh asset; its geometry comes with the mesh subsystem.
class Mesh : public Asset
{
public:
	AssetType GetAssetType() const override { return AssetType::Mesh; }
};

}
