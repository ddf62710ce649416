/*
 * Works out the values a slot draws with by starting from the slot's own and replacing those whose
 * override bit is clear with the material's; without a material, the slot's values stand whatever
 * the mask says.
 */
#include "Content/MaterialSlot.h"

namespace Zelvane {

EffectiveMaterial ResolveMaterial(const MaterialSlot& slot)
{
	EffectiveMaterial result{ static_cast<const MaterialValues&>(slot) };
	const Material* material = slot.Material.Raw();
	if (!material)
		return result;
	auto take = [&](uint32_t bit, auto& value, const auto& fromMaterial) {
		if (!(slot.OverrideMask & bit))
			value = fromMaterial;
	};
	// With a mask of 0x05, albedo and roughness stay the slot's and the other five come from the
	// material.
	take(MaterialOverrideAlbedo, result.Albedo, material->Albedo);
	take(MaterialOverrideMetallic, result.Metallic, material->Metallic);
	take(MaterialOverrideRoughness, result.Roughness, material->Roughness);
	take(MaterialOverrideEmissive, result.Emissive, material->Emissive);
	take(MaterialOverrideEmissiveStrength, result.EmissiveStrength, material->EmissiveStrength);
	take(MaterialOverrideTwoSided, result.TwoSided, material->TwoSided);
	take(MaterialOverrideAlphaCutoff, result.AlphaCutoff, material->AlphaCutoff);
	return result;
}

}
