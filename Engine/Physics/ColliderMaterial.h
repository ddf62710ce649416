#pragma once

namespace Zelvane {

// The surface values every collider repeats. Colliders derive from these structs, so that
// `collider.Friction` and the other names stay direct fields of each component.
struct ColliderSurface
{
	float Friction = 0.5f;
	float Restitution = 0.0f;
};

// 2D surfaces also carry the speed below which they do not bounce.
struct ColliderSurface2D : ColliderSurface
{
	float RestitutionThreshold = 0.5f;
};

// A surface that gives its body mass (units of 1000 in 3D, see PhysicsComponents3D.h).
template<typename Surface>
struct WithDensity : Surface
{
	float Density = 1.0f;
};

using ColliderMaterial = WithDensity<ColliderSurface>;
using ColliderMaterial2D = WithDensity<ColliderSurface2D>;

}
