/*
 * Answers the geometric and filtering questions behind drawing and shadow passes. Planes extracted
 * from a view-projection matrix feed the box test for meshes and the sphere test for lights.
 * Material checks decide which parts of a mesh a pass draws, and the light functions cull, order
 * and cut an overlong list. For shadows, the scene's world box narrows the depth range that spot
 * and point matrices are built with, while cascades start from the camera's matrix. ApplyLODGroup
 * also writes back, storing the chosen level in its component.
 */
#include "SceneDrawing/SceneRenderQueries.h"

#include "Asset/AssetManager.h"
#include "Content/Mesh.h"
#include "Scene/Components.h"
#include "Scene/Registry/Registry.h"
#include "Scene/Scene.h"
#include "Renderer3D/Renderer3D.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>

namespace Zelvane {

namespace {
	bool IsPriorityLight(const LightData& light) { return light.Type == 0 || light.ShadowIndex >= 0; }

	// Distance from the camera to the edge of the light's range, 0 inside it. A light 30 away with
	// range 10 gives 20; lights that reach the camera tie at 0, and CompareLights goes on to
	// brightness.
	float ClampedDistance(const glm::vec3& cameraPosition, const LightData& light)
	{
		return std::max(0.0f, glm::length(light.Position - cameraPosition) - light.Range);
	}
}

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
		// Unit normals turn the plane equation into a signed distance, which IsLightCulled
		// compares with a range in world units. A zero normal is left alone to avoid dividing by
		// zero.
		const float length = glm::length(glm::vec3(plane));
		if (length > 0.0f)
			plane /= length;
	}
	return planes;
}

bool IsAABBInFrustum(const FrustumPlanes& planes, const glm::vec3& localMin, const glm::vec3& localMax, const glm::mat4& transform)
{
	glm::vec3 min(std::numeric_limits<float>::max());
	glm::vec3 max(-std::numeric_limits<float>::max());
	for (int i = 0; i < 8; i++)
	{
		const glm::vec3 corner((i & 1) ? localMax.x : localMin.x, (i & 2) ? localMax.y : localMin.y, (i & 4) ? localMax.z : localMin.z);
		const glm::vec3 world = glm::vec3(transform * glm::vec4(corner, 1.0f));
		min = glm::min(min, world);
		max = glm::max(max, world);
	}
	for (const glm::vec4& plane : planes)
	{
		// The corner farthest along the plane's normal; if even that lies behind, the whole box
		// does. A box outside the frustum but not behind any single plane still passes, which
		// costs a draw and loses nothing.
		const glm::vec3 positive(plane.x >= 0.0f ? max.x : min.x, plane.y >= 0.0f ? max.y : min.y, plane.z >= 0.0f ? max.z : min.z);
		if (glm::dot(glm::vec3(plane), positive) + plane.w < 0.0f)
			return false;
	}
	return true;
}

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

bool ApplyLODGroup(EntityRegistry& registry, EntityId entity, const glm::mat4& world, const glm::vec3& cameraPosition,
	const glm::mat4& projection, const Ref<MeshSource>*& meshSource, int32_t& submeshIndex, Ref<Mesh>& lodMesh)
{
	LODGroupComponent* group = registry.TryGet<LODGroupComponent>(entity);
	if (!Renderer3D::IsLodEnabled() || !group || !group->Enabled || group->Levels.empty() || !meshSource || !*meshSource)
		return true;

	const MeshSource& source = **meshSource;
	const float scale = std::max({ glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])), glm::length(glm::vec3(world[2])) });
	float size = glm::length((source.BoundsMax - source.BoundsMin) * 0.5f) * scale;
	// Element [3][3] is 1 for an orthographic projection, where distance does not change the size,
	// and 0 for a perspective one.
	if (std::abs(projection[3][3] - 1.0f) >= 0.0001f)
	{
		const glm::vec3 centre = glm::vec3(world * glm::vec4((source.BoundsMin + source.BoundsMax) * 0.5f, 1.0f));
		size /= std::max(0.0001f, glm::length(centre - cameraPosition));
	}
	// The result is the bounding radius as a fraction of half the screen height. Radius 1 at
	// distance 10 with a 90 degree field of view gives 1 / 10 * 1 = 0.1.
	size *= projection[1][1];

	int32_t level = -1;
	// The first threshold reached wins, so levels have to run from large to small. With 0.5, 0.2
	// and 0.05, a size of 0.3 picks level 1 and 0.02 picks none.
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

bool HasMaterialSlots(const MeshComponent& component)
{
	if (component.SubmeshIndex >= 0)
		return false;
	return std::any_of(component.MaterialSlots.begin(), component.MaterialSlots.end(), [](const MaterialSlot& slot) { return bool(slot.Material); });
}

const MaterialSlot& LookupMaterial(const MeshComponent& component, uint32_t materialIndex)
{
	if (component.SubmeshIndex < 0 && materialIndex < component.MaterialSlots.size() && component.MaterialSlots[materialIndex].Material)
		return component.MaterialSlots[materialIndex];
	return component.BaseMaterial;
}

bool IsMeshInPass(const Scene& scene, EntityId entity, const MeshComponent& component, bool (*takes)(const MaterialSlot&))
{
	if (!component.Enabled || !scene.IsEntityVisible(entity) || !component.MeshRef || !component.MeshRef->Source)
		return false;
	// A mesh with slots is let in before its slots are looked at; ForEachMeshPartInPass then tests
	// each submesh.
	return HasMaterialSlots(component) || takes(component.BaseMaterial);
}

bool ComputeSceneBounds(const EntityRegistry& registry, glm::vec3& min, glm::vec3& max)
{
	// An inverted box, so the first point replaces both ends. Without a mesh it stays inverted,
	// and callers have to heed the returned false.
	min = glm::vec3(std::numeric_limits<float>::max());
	max = glm::vec3(-std::numeric_limits<float>::max());
	bool any = false;
	for (EntityId entity : registry.ViewOf<MeshComponent, TransformComponent>())
	{
		const MeshComponent& mesh = *registry.TryGet<MeshComponent>(entity);
		if (!mesh.MeshRef || !mesh.MeshRef->Source)
			continue;
		const MeshSource& source = *mesh.MeshRef->Source;
		const glm::mat4 world = registry.TryGet<TransformComponent>(entity)->GetWorldTransform();
		for (int i = 0; i < 8; i++)
		{
			const glm::vec3 corner((i & 1) ? source.BoundsMax.x : source.BoundsMin.x, (i & 2) ? source.BoundsMax.y : source.BoundsMin.y,
				(i & 4) ? source.BoundsMax.z : source.BoundsMin.z);
			const glm::vec3 point = glm::vec3(world * glm::vec4(corner, 1.0f));
			min = glm::min(min, point);
			max = glm::max(max, point);
		}
		any = true;
	}
	return any;
}

// Example: range 50, farthest corner 20 away, nearest point of the box 10 away. Far becomes
// min(50, 21) = 21 and near min(10.5, 9) = 9, so depth precision goes to the part that holds
// meshes.
void FitShadowNearFar(const glm::vec3& lightPosition, const glm::vec3& sceneMin, const glm::vec3& sceneMax, float range, bool hasBounds,
	float& nearPlane, float& farPlane)
{
	nearPlane = 0.5f;
	farPlane = std::max(range, 1.0f);
	if (!hasBounds)
		return;
	float farthest = 0.0f;
	for (int i = 0; i < 8; i++)
	{
		const glm::vec3 corner((i & 1) ? sceneMax.x : sceneMin.x, (i & 2) ? sceneMax.y : sceneMin.y, (i & 4) ? sceneMax.z : sceneMin.z);
		farthest = std::max(farthest, glm::length(corner - lightPosition));
	}
	farPlane = std::min(farPlane, 1.05f * farthest);
	const float toBox = glm::length(glm::clamp(lightPosition, sceneMin, sceneMax) - lightPosition); // 0 inside
	// The cap at half of far keeps near below far when the range ends before the box: range 5 and
	// a box 100 away give 2.5, not 90.
	nearPlane = std::min(0.5f * farPlane, std::max(0.5f, 0.9f * toBox));
}

namespace {
	glm::vec3 ShadowDirection(const glm::vec3& direction)
	{
		const float length = glm::length(direction);
		return length > 0.0001f ? direction / length : glm::vec3(0.0f, -1.0f, 0.0f);
	}
	// lookAt breaks down when up is parallel to the direction, so a nearly vertical light takes Z
	// as up.
	glm::vec3 ShadowUp(const glm::vec3& d) { return std::abs(d.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0); }
}

glm::mat4 ComputeCascadeMatrix(const glm::mat4& cameraViewProjection, const glm::vec3& lightDirection, float t0, float t1)
{
	const glm::mat4 inverse = glm::inverse(cameraViewProjection);
	glm::vec3 corners[8];
	int c = 0;
	for (float x : { -1.0f, 1.0f })
		for (float y : { -1.0f, 1.0f })
		{
			glm::vec4 n = inverse * glm::vec4(x, y, -1.0f, 1.0f), f = inverse * glm::vec4(x, y, 1.0f, 1.0f);
			const glm::vec3 nearPoint = glm::vec3(n) / n.w, farPoint = glm::vec3(f) / f.w;
			corners[c++] = nearPoint + t0 * (farPoint - nearPoint);
			corners[c++] = nearPoint + t1 * (farPoint - nearPoint);
		}
	glm::vec3 centre(0.0f);
	for (const glm::vec3& corner : corners)
		centre += corner / 8.0f;
	// A sphere around the slice keeps the box the same size however the camera turns. Rounding up
	// to sixteenths absorbs small float differences: 10.01 becomes 161 / 16 = 10.0625.
	float radius = 0.0f;
	for (const glm::vec3& corner : corners)
		radius = std::max(radius, glm::length(corner - centre));
	radius = std::ceil(radius * 16.0f) / 16.0f;
	const glm::vec3 d = ShadowDirection(lightDirection);
	// The eye stands two radii back and the depth runs over four, so the sphere fills the middle
	// half and casters up to one radius in front of it, towards the light, are still drawn.
	const glm::mat4 view = glm::lookAt(centre - d * 2.0f * radius, centre, ShadowUp(d));
	return glm::ortho(-radius, radius, -radius, radius, 0.0f, 4.0f * radius) * view;
}

glm::mat4 ComputeSpotShadowMatrix(const glm::vec3& position, const glm::vec3& direction, float outerAngleDegrees, float nearPlane, float farPlane)
{
	const glm::vec3 d = ShadowDirection(direction);
	// Full cone angle in radians, held between 1 and 179 degrees because a perspective matrix
	// degenerates at 0 and 180. An outer angle of 30 gives 60 degrees.
	const float fov = std::clamp(2.0f * outerAngleDegrees * 0.017453292f, 0.017453292f, 3.1241393f);
	return glm::perspective(fov, 1.0f, nearPlane, farPlane) * glm::lookAt(position, position + d, ShadowUp(d));
}

void ComputePointShadowMatrices(const glm::vec3& position, float nearPlane, float farPlane, glm::mat4 out[6])
{
	static const glm::vec3 directions[6] = { { 1, 0, 0 }, { -1, 0, 0 }, { 0, 1, 0 }, { 0, -1, 0 }, { 0, 0, 1 }, { 0, 0, -1 } };
	static const glm::vec3 ups[6] = { { 0, -1, 0 }, { 0, -1, 0 }, { 0, 0, 1 }, { 0, 0, -1 }, { 0, -1, 0 }, { 0, -1, 0 } };
	const glm::mat4 projection = glm::perspective(glm::radians(90.0f), 1.0f, nearPlane, farPlane);
	for (int i = 0; i < 6; i++)
		out[i] = projection * glm::lookAt(position, position + directions[i], ups[i]);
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

void SelectLights(std::vector<LightData>& lights, const FrustumPlanes& planes, const glm::vec3& cameraPosition)
{
	if (lights.size() <= LightBufferData::MaxLights)
		return;
	// Culling first leaves places for lights that can reach the view; the cut then takes from the
	// end of the order, so priority lights are the last to go.
	std::erase_if(lights, [&](const LightData& light) { return IsLightCulled(planes, light); });
	std::stable_sort(lights.begin(), lights.end(), [&](const LightData& a, const LightData& b) { return CompareLights(cameraPosition, a, b); });
	if (lights.size() > LightBufferData::MaxLights)
		lights.resize(LightBufferData::MaxLights);
}

}
