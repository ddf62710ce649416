#pragma once

#include "Asset/Asset.h"
#include "Content/Material.h"
#include "Core/Ref.h"

#include <glm/glm.hpp>

#include <cstdint>

namespace Zelvane {

// Override bits of MaterialSlot::OverrideMask.
enum MaterialOverride : uint32_t
{
	MaterialOverrideAlbedo = 0x01,
	MaterialOverrideMetallic = 0x02,
	MaterialOverrideRoughness = 0x04,
	MaterialOverrideEmissive = 0x08,
	MaterialOverrideEmissiveStrength = 0x10,
	MaterialOverrideTwoSided = 0x20,
	MaterialOverrideAlphaCutoff = 0x40,
};

// The material and mask come first in a slot, so the values are spelled out here rather than
// inherited; they start at a material's defaults and are used where OverrideMask has their bit.
struct MaterialSlot
{
	Ref<Zelvane::Material> Material;
	uint32_t OverrideMask = 0;
	glm::vec4 Albedo = glm::vec4(1.0f);
	float Metallic = 0.0f;
	float Roughness = 0.5f;
	glm::vec3 Emissive = glm::vec3(0.0f);
	float EmissiveStrength = 1.0f;
	bool TwoSided = false;
	float AlphaCutoff = 0.0f;
	// The handle the scene file names, kept so that a material that did not load is saved again.
	AssetHandle MaterialHandle = 0;

	AssetHandle GetMaterialHandle() const { return Material ? Material->Handle : MaterialHandle; }
};

// The values a slot draws with: each overridden value is the slot's own, the others come from
// the slot's material when it has one.
struct EffectiveMaterial : MaterialValues
{
	// Drawn by the transparent pass instead of the opaque one.
	bool IsTransparent() const { return Albedo.a < 0.999f; }
};
EffectiveMaterial ResolveMaterial(const MaterialSlot& slot);

}
