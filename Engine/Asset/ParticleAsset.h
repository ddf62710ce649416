#pragma once

#include "Asset/Asset.h"

namespace Zelvane {

// The description of a particle effect.
class ParticleAsset : public Asset
{
public:
	static AssetType GetStaticType() { return AssetType::Particle; }
	AssetType GetAssetType() const override { return GetStaticType(); }
};

}
