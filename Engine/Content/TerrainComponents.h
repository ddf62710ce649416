#pragma once

#include "Asset/Asset.h"
#include "Content/Mesh.h"
#include "Content/TerrainAsset.h"
#include "Core/Ref.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace Zelvane {

struct TerrainComponent
{
	bool Enabled = true;
	AssetHandle Terrain = 0;
	Ref<TerrainAsset> TerrainRef; // runtime; a terrain without it is neither drawn nor collides
	bool GenerateCollider = true;
	float Friction = 0.6f;
	float Restitution = 0.0f;
	int32_t BodyID = -1; // runtime: 3D height-field body
};

struct FoliagePrototype
{
	AssetHandle Mesh = 0; // 0 = the built-in cone
	Ref<Zelvane::Mesh> MeshRef; // runtime
	glm::vec4 Albedo = glm::vec4(0.24f, 0.5f, 0.22f, 1.0f);
	float Metallic = 0.0f;
	float Roughness = 0.85f;
	bool TwoSided = true;
	float Density = 0.12f;
	float ScaleMin = 0.7f;
	float ScaleMax = 1.4f;
	float MaxDistance = 90.0f;
	float FadeRange = 18.0f;
	float SlopeLimit = 40.0f; // degrees
	bool AlignToNormal = false;
	uint32_t Seed = 1337;
};

struct FoliageInstance
{
	glm::vec3 Position = glm::vec3(0.0f);
	glm::mat3 Rotation = glm::mat3(1.0f);
	float Scale = 1.0f;
};

struct FoliageComponent
{
	bool Enabled = true;
	std::vector<FoliagePrototype> Prototypes;
	uint32_t DensityMapRes = 128;
	std::vector<uint8_t> DensityData;
	bool NeedsScatter = true;                        // runtime
	std::vector<std::vector<FoliageInstance>> Instances; // runtime: one list per prototype
};

}
