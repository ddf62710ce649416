#pragma once

#include "Asset/Asset.h"

namespace Zelvane {

// The description of a particle effect.
class ParticleAsset : public Asset
{
public:
	AssetType GetAssetType() const override { return AssetType::Particle; }
};

}
