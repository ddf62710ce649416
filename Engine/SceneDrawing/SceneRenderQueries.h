#pragma once

// The questions scene rendering asks while it draws one camera: frustum planes and box tests,
// which lights survive a cut to 64 and in what order.
#include "Content/Mesh.h"
#include "Core/Ref.h"
#include "Scene/Components/RenderComponents.h"
#include "Scene/Registry/EntityId.h"
#include "SceneDrawing/FrustumPlanes.h"
#include "Renderer3D/Renderer3DTypes.h"

#include <glm/glm.hpp>

#include <vector>

namespace Zelvane {

class EntityRegistry;
class Scene;

// Left, right, bottom, top, near, far: row 3 plus or minus rows 0, 1 and 2, each normalised.
FrustumPlanes ExtractFrustumPlanes(const glm::mat4& viewProjection);
// False when the world box around the transformed corners lies wholly behind one plane.
bool IsAABBInFrustum(const FrustumPlanes& planes, const glm::vec3& localMin, const glm::vec3& localMax, const glm::mat4& transform);

// The submesh's bounds for an index in range, else the whole mesh's.
void GetSubmeshBounds(const MeshSource& mesh, int32_t submeshIndex, glm::vec3& min, glm::vec3& max);
// The level of detail the entity's screen size picks: may point meshSource at the level's mesh
// (held by lodMesh) and change the submesh; false when no level is large enough on screen.
bool ApplyLODGroup(EntityRegistry& registry, EntityId entity, const glm::mat4& world, const glm::vec3& cameraPosition,
	const glm::mat4& projection, const Ref<MeshSource>*& meshSource, int32_t& submeshIndex, Ref<Mesh>& lodMesh);
// The component draws every submesh and some element of its slot list has a material.
bool HasMaterialSlots(const MeshComponent& component);
// The component's slot for a material index while it draws every submesh, else its own slot.
const MaterialSlot& LookupMaterial(const MeshComponent& component, uint32_t materialIndex);

// The mesh filter of the opaque and transparent passes, whose materials `takes` tells apart: an
// enabled, visible mesh entity with a loaded mesh that draws through its slot list, or whose base
// material the pass takes.
bool IsMeshInPass(const Scene& scene, EntityId entity, const MeshComponent& component, bool (*takes)(const MaterialSlot&));
// The parts of the mesh that such a pass draws, as emit(slot, submesh): while the component draws
// every submesh (submesh < 0) through its slot list, each submesh whose slot the pass takes;
// otherwise the base material over submesh, when the pass takes it.
template<typename Emit>
void ForEachMeshPartInPass(const MeshComponent& component, const MeshSource& mesh, int32_t submesh, bool (*takes)(const MaterialSlot&),
	Emit&& emit)
{
	if (HasMaterialSlots(component) && submesh < 0)
	{
		for (size_t i = 0; i < mesh.Submeshes.size(); i++)
		{
			const MaterialSlot& slot = LookupMaterial(component, mesh.Submeshes[i].MaterialIndex);
			if (takes(slot))
				emit(slot, static_cast<int32_t>(i));
		}
	}
	else if (takes(component.BaseMaterial))
	{
		emit(component.BaseMaterial, submesh);
	}
}

// Shadow casting: the light-space matrices of the cascades, spot slots and point faces, and the
// depth range that fits the scene.
// The world box of every mesh entity with a loaded mesh (enabled or not); false when there is none.
bool ComputeSceneBounds(const EntityRegistry& registry, glm::vec3& min, glm::vec3& max);
void FitShadowNearFar(const glm::vec3& lightPosition, const glm::vec3& sceneMin, const glm::vec3& sceneMax, float range, bool hasBounds,
	float& nearPlane, float& farPlane);
// The slice t0..t1 (fractions of the camera's depth range) seen along the light's direction.
glm::mat4 ComputeCascadeMatrix(const glm::mat4& cameraViewProjection, const glm::vec3& lightDirection, float t0, float t1);
glm::mat4 ComputeSpotShadowMatrix(const glm::vec3& position, const glm::vec3& direction, float outerAngleDegrees, float nearPlane, float farPlane);
// Faces +X, -X, +Y, -Y, +Z, -Z.
void ComputePointShadowMatrices(const glm::vec3& position, float nearPlane, float farPlane, glm::mat4 out[6]);

// Directional lights and lights with a shadow are never culled.
bool IsLightCulled(const FrustumPlanes& planes, const LightData& light);
// Directional and shadowed lights first, then the nearer (distance minus range), then the brighter.
bool CompareLights(const glm::vec3& cameraPosition, const LightData& a, const LightData& b);
// Only above the limit: removes the culled lights, orders the rest stably and keeps the first 64.
void SelectLights(std::vector<LightData>& lights, const FrustumPlanes& planes, const glm::vec3& cameraPosition);

}
