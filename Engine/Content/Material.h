#pragma once

#include "Asset/Asset.h"

#include <glm/glm.hpp>

namespace Zelvane {

// Surface values of the physically based shading; material slots may override each of them.
struct MaterialValues
{
	glm::vec4 Albedo = glm::vec4(1.0f);
	float Metallic = 0.0f;
	float Roughness = 0.5f;
	glm::vec3 Emissive = glm::vec3(0.0f);
	float EmissiveStrength = 1.0f;
	bool TwoSided = false;
	float AlphaCutoff = 0.0f;
};

class Material : public Asset, public MaterialValues
{
public:
	static AssetType GetStaticType() { return AssetType::Material; }
	AssetType GetAssetType() const override { return GetStaticType(); }
};

}
