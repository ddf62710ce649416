#pragma once

#include "Asset/Asset.h"
#include "Content/Material.h"
#include "Core/Ref.h"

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

// What a slot holds ahead of its values: the material, and which values replace the material's.
struct MaterialSlotHead
{
	Ref<Zelvane::Material> Material;
	uint32_t OverrideMask = 0;
};

// The material and mask come first in a slot; the values start at a material's defaults and are
// used where OverrideMask has their bit.
struct MaterialSlot : MaterialSlotHead, MaterialValues
{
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
