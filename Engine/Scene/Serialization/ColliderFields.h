#pragma once

#include "Scene/Serialization/FieldTable.h"
#include "Physics/ColliderMaterial.h"

#include <tuple>
#include <type_traits>

namespace Zelvane::Yaml {

// A collider's surface keys in record order, falling back to the surface defaults. The member
// pointers name the component, not the base that declares them, so that they join its table.
template<typename C>
auto SurfaceFields()
{
	auto fields = std::make_tuple(Def<C, float>("Friction", &C::Friction), Def<C, float>("Restitution", &C::Restitution));
	if constexpr (std::is_base_of_v<ColliderSurface2D, C>)
		return std::tuple_cat(fields, std::make_tuple(Def<C, float>("RestitutionThreshold", &C::RestitutionThreshold)));
	else
		return fields;
}

// Density first, then the surface.
template<typename C>
auto MaterialFields()
{
	return std::tuple_cat(std::make_tuple(Def<C, float>("Density", &C::Density)), SurfaceFields<C>());
}

}
