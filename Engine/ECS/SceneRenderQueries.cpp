/*
 * Answers the questions a scene's drawing asks before submitting work: what is in view, which
 * detail level and material a mesh uses, and which lights to keep. ExtractFrustumPlanes yields
 * normalised planes whose positive side is inside, and the box and light tests both depend on
 * that. SelectLights combines the culling and ranking functions to fit the light buffer.
 */
#include "ECS/SceneRenderQueries.h"

#include "Asset/AssetManager.h"
#include "Content/Mesh.h"
#include "ECS/Components.h"
#include "ECS/Registry/Registry.h"
#include "Renderer/Renderer3D.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zelvane {

namespace {
	// These lights are exempt from culling and sort ahead of the rest.
	bool IsPriorityLight(const LightData& light) { return light.Type == 0 || light.ShadowIndex >= 0; }

	float ClampedDistance(const glm::vec3& cameraPosition, const LightData& light)
	{
		// Zero when the camera is within the light's range. With 0 as the first argument, std::max
		// also turns a NaN distance into 0, so the sort gets no NaN from here.
		return std::max(0.0f, glm::length(light.Position - cameraPosition) - light.Range);
	}
}

// A clip-space point is inside when -w <= x <= w, and likewise for y and z. Row 3 plus row 0
// therefore gives the plane w + x >= 0, and row 3 minus row 0 gives w - x >= 0. glm indexes by
// column first, so the lambda gathers each row across the columns.
FrustumPlanes ExtractFrustumPlanes(const glm::mat4& m)
{
	auto row = [&](int r) { return glm::vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
	FrustumPlanes planes = {
		row(3) + row(0), row(3) - row(0),
		row(3) + row(1), row(3) - row(1),
		row(3) + row(2), row(3) - row(2),
	};
	for (glm::vec4& plane : planes)
	{
		// Unit normals make the plane equation a true distance, which IsLightCulled compares with
		// a range. A zero normal is left alone to avoid dividing by zero.
		const float length = glm::length(glm::vec3(plane));
		if (length > 0.0f)
			plane /= length;
	}
	return planes;
}

// Builds a world-space box around the transformed corners, then tests for each plane only the
// corner farthest along its normal. For the plane x >= 0, a box from x = -3 to -1 gives -1 and is
// rejected. The test errs towards visible: a box outside the frustum but not wholly behind any
// single plane passes.
bool IsAABBInFrustum(const FrustumPlanes& planes, const glm::vec3& localMin, const glm::vec3& localMax, const glm::mat4& transform)
{
	glm::vec3 min(std::numeric_limits<float>::max());
	glm::vec3 max(-std::numeric_limits<float>::max());
	for (int i = 0; i < 8; i++)
	{
		// Each bit of i picks the maximum on one axis: 5 gives max x, min y, max z.
		const glm::vec3 corner((i & 1) ? localMax.x : localMin.x, (i & 2) ? localMax.y : localMin.y, (i & 4) ? localMax.z : localMin.z);
		const glm::vec3 world = glm::vec3(transform * glm::vec4(corner, 1.0f));
		min = glm::min(min, world);
		max = glm::max(max, world);
	}
	for (const glm::vec4& plane : planes)
	{
		const glm::vec3 positive(plane.x >= 0.0f ? max.x : min.x, plane.y >= 0.0f ? max.y : min.y, plane.z >= 0.0f ? max.z : min.z);
		if (glm::dot(glm::vec3(plane), positive) + plane.w < 0.0f)
			return false;
	}
	return true;
}

// An index outside the list, such as -1, gives the bounds of the whole mesh.
void GetSubmeshBounds(const MeshSource& mesh, int32_t submeshIndex, glm::vec3& min, glm::vec3& max)
{
	if (submeshIndex >= 0 && static_cast<size_t>(submeshIndex) < mesh.SubmeshBounds.size())
	{
		min = mesh.SubmeshBounds[submeshIndex].Min;
		max = mesh.SubmeshBounds[submeshIndex].Max;
		return;
	}
	min = mesh.BoundsMin;
	max = mesh.BoundsMax;
}

// Returns false when the entity is too small for every level and should not be drawn. Otherwise
// meshSource and submeshIndex may be redirected to the chosen level. meshSource can then point
// into lodMesh, so the caller must keep lodMesh alive while using it.
bool ApplyLODGroup(EntityRegistry& registry, EntityId entity, const glm::mat4& world, const glm::vec3& cameraPosition,
	const glm::mat4& projection, const Ref<MeshSource>*& meshSource, int32_t& submeshIndex, Ref<Mesh>& lodMesh)
{
	LODGroupComponent* group = registry.TryGet<LODGroupComponent>(entity);
	if (!Renderer3D::IsLodEnabled() || !group || !group->Enabled || group->Levels.empty() || !meshSource || !*meshSource)
		return true;

	const MeshSource& source = **meshSource;
	const float scale = std::max({ glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])), glm::length(glm::vec3(world[2])) });
	float size = glm::length((source.BoundsMax - source.BoundsMin) * 0.5f) * scale;
	// An orthographic projection has 1 in this element and its sizes do not depend on distance; a
	// perspective one has 0.
	if (std::abs(projection[3][3] - 1.0f) >= 0.0001f)
	{
		const glm::vec3 centre = glm::vec3(world * glm::vec4((source.BoundsMin + source.BoundsMax) * 0.5f, 1.0f));
		size /= std::max(0.0001f, glm::length(centre - cameraPosition));
	}
	// Scales the size to the view's half height. A radius of 1 at distance 10 with a 90 degree
	// vertical field of view gives 0.1.
	size *= projection[1][1];

	int32_t level = -1;
	// The first threshold reached wins, so levels must run from large to small: with 0.5, 0.2 and
	// 0.05, a size of 0.1 picks index 2.
	for (size_t i = 0; i < group->Levels.size(); i++)
	{
		if (size >= group->Levels[i].Threshold)
		{
			level = static_cast<int32_t>(i);
			break;
		}
	}
	if (level != group->CurrentLevel)
	{
		group->CurrentLevel = level;
		Renderer3D::AddLodChange();
	}
	if (level < 0)
		return false;

	const LODLevel& chosen = group->Levels[level];
	if (chosen.Mesh != 0)
	{
		lodMesh = AssetManager::GetAsset<Mesh>(chosen.Mesh);
		if (lodMesh && lodMesh->Source)
			meshSource = &lodMesh->Source;
	}
	submeshIndex = chosen.SubmeshIndex;
	return true;
}

// Slots apply only when the component draws the whole mesh; a single chosen submesh uses
// BaseMaterial, as does a missing or empty slot. The reference points into the component.
const MaterialSlot& LookupMaterial(const MeshComponent& component, uint32_t materialIndex)
{
	if (component.SubmeshIndex < 0 && materialIndex < component.MaterialSlots.size() && component.MaterialSlots[materialIndex].Material)
		return component.MaterialSlots[materialIndex];
	return component.BaseMaterial;
}

bool IsLightCulled(const FrustumPlanes& planes, const LightData& light)
{
	if (IsPriorityLight(light))
		return false;
	for (const glm::vec4& plane : planes)
		if (glm::dot(glm::vec3(plane), light.Position) + plane.w < -light.Range)
			return true;
	return false;
}

// Ranks priority lights first, then the nearest edge of range, then the brighter colour. With
// range 10, lights 3 and 8 units away both count as distance 0, so colour decides.
bool CompareLights(const glm::vec3& cameraPosition, const LightData& a, const LightData& b)
{
	const bool priorityA = IsPriorityLight(a), priorityB = IsPriorityLight(b);
	if (priorityA != priorityB)
		return priorityA;
	const float da = ClampedDistance(cameraPosition, a), db = ClampedDistance(cameraPosition, b);
	if (da != db) // also when either is NaN
		return da < db;
	return a.Color.x + a.Color.y + a.Color.z > b.Color.x + b.Color.y + b.Color.z;
}

// A list that already fits is left unculled and unsorted. Otherwise culling comes first so that
// unseen lights take no places, and the stable sort keeps equal lights in their incoming order.
void SelectLights(std::vector<LightData>& lights, const FrustumPlanes& planes, const glm::vec3& cameraPosition)
{
	if (lights.size() <= LightBufferData::MaxLights)
		return;
	std::erase_if(lights, [&](const LightData& light) { return IsLightCulled(planes, light); });
	std::stable_sort(lights.begin(), lights.end(), [&](const LightData& a, const LightData& b) { return CompareLights(cameraPosition, a, b); });
	if (lights.size() > LightBufferData::MaxLights)
		lights.resize(LightBufferData::MaxLights);
}

}
