// The light-space matrices and depth ranges that the shadow passes will draw with.
#include "Content/Mesh.h"
#include "Scene/Components.h"
#include "SceneDrawing/SceneRenderQueries.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>

using namespace Zelvane;

namespace {
	// Dividing by w turns clip coordinates into normalized ones; the perspective point-light faces
	// need it.
	glm::vec3 Project(const glm::mat4& m, const glm::vec3& p)
	{
		const glm::vec4 clip = m * glm::vec4(p, 1.0f);
		return glm::vec3(clip) / clip.w;
	}
}

TEST(ShadowQueries, ZeroDirectionCascadesLookStraightDown)
{
	const glm::mat4 camera = glm::perspective(glm::radians(60.0f), 1.0f, 0.1f, 50.0f) * glm::lookAt(glm::vec3(0, 2, 10), glm::vec3(0, 2, 0), glm::vec3(0, 1, 0));
	// A zero vector cannot be normalized, so the function substitutes straight down. Comparing
	// with (0, -5, 0) also shows that the length of the direction has no effect.
	const glm::mat4 down = ComputeCascadeMatrix(camera, glm::vec3(0.0f), 0.0f, 0.25f);
	EXPECT_EQ(down, ComputeCascadeMatrix(camera, glm::vec3(0, -5, 0), 0.0f, 0.25f));
	// Looking down, a point above another projects onto it, nearer the light.
	const glm::vec3 low = Project(down, { 0, 0, 5 }), high = Project(down, { 0, 1, 5 });
	EXPECT_NEAR(low.x, high.x, 1e-4f);
	EXPECT_NEAR(low.y, high.y, 1e-4f);
	// Smaller depth is nearer the light, so the upper point has the lower z.
	EXPECT_LT(high.z, low.z);
}

TEST(ShadowQueries, SpotFieldsOfViewAreClampedBetweenOneAnd179Degrees)
{
	// The outer angle is half the cone, in degrees: 30 gives a 60 degree field of view. 0 is
	// raised to 1, and 100 would give 200 and is held at 179.
	auto fieldOfView = [](float outer) {
		const glm::mat4 m = ComputeSpotShadowMatrix(glm::vec3(0), glm::vec3(0, 0, -1), outer, 0.5f, 10.0f);
		// Multiplying by the inverse view cancels the view and leaves the projection, whose [1][1]
		// is 1 / tan(fov / 2). This works only while eye, direction and up match those used inside
		// the function.
		const glm::mat4 projection = m * glm::inverse(glm::lookAt(glm::vec3(0), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0)));
		return 2.0f * std::atan(1.0f / projection[1][1]);
	};
	EXPECT_NEAR(fieldOfView(0.0f), glm::radians(1.0f), 1e-5f);
	EXPECT_NEAR(fieldOfView(30.0f), glm::radians(60.0f), 1e-5f);
	EXPECT_NEAR(fieldOfView(100.0f), glm::radians(179.0f), 1e-4f);
}

TEST(ShadowQueries, PointFacesLookAlongTheSixAxes)
{
	glm::mat4 faces[6];
	ComputePointShadowMatrices({ 1, 2, 3 }, 0.5f, 20.0f, faces);
	// The array order is the face order: +X, -X, +Y, -Y, +Z, -Z. A point 5 units along each axis
	// from the light must land in the middle of its face.
	const glm::vec3 axes[6] = { { 1, 0, 0 }, { -1, 0, 0 }, { 0, 1, 0 }, { 0, -1, 0 }, { 0, 0, 1 }, { 0, 0, -1 } };
	for (int i = 0; i < 6; i++)
	{
		const glm::vec3 centre = Project(faces[i], glm::vec3(1, 2, 3) + axes[i] * 5.0f);
		EXPECT_NEAR(centre.x, 0.0f, 1e-5f) << i;
		EXPECT_NEAR(centre.y, 0.0f, 1e-5f) << i;
	}
	// +X looks with (0, -1, 0) as up: a point below the axis is at the top of the face.
	EXPECT_GT(Project(faces[0], { 6, 1, 3 }).y, 0.0f);
}

TEST(ShadowQueries, NearAndFarFitTheRangeAndTheSceneBox)
{
	float nearPlane = 0, farPlane = 0;
	// No scene box, and a range shorter than the smallest near plane: near stays at 0.5 and far is
	// lifted from 0.3 to 1.
	FitShadowNearFar({ 0, 0, 0 }, {}, {}, 0.3f, false, nearPlane, farPlane);
	EXPECT_EQ(nearPlane, 0.5f);
	EXPECT_EQ(farPlane, 1.0f);
	// The farthest corner, (12, 1, 1), is sqrt(146) = 12.08 away. With 5 percent added, far is
	// 12.69, well under the range of 100.
	FitShadowNearFar({ 0, 0, 0 }, { 10, -1, -1 }, { 12, 1, 1 }, 100.0f, true, nearPlane, farPlane);
	EXPECT_NEAR(farPlane, 1.05f * std::sqrt(144.0f + 2.0f), 1e-4f);
	EXPECT_NEAR(nearPlane, 0.5f * farPlane, 1e-4f); // 0.9 x 10 from the box, capped at half the far plane
	// The box now starts 2 away: 0.9 x 2 = 1.8 is below half the far plane, so the cap does not
	// apply.
	FitShadowNearFar({ 0, 0, 0 }, { 2, -1, -1 }, { 12, 1, 1 }, 100.0f, true, nearPlane, farPlane);
	EXPECT_NEAR(nearPlane, 1.8f, 1e-4f);
	FitShadowNearFar({ 11, 0, 0 }, { 10, -1, -1 }, { 12, 1, 1 }, 100.0f, true, nearPlane, farPlane);
	EXPECT_EQ(nearPlane, 0.5f) << "inside the box";
}

TEST(ShadowQueries, SceneBoundsGrowOverEveryLoadedMeshAndLayersPickTheCasters)
{
	Ref<Scene> scene = Ref<Scene>::Create();
	glm::vec3 min, max;
	EXPECT_FALSE(ComputeSceneBounds(scene->Registry, min, max));
	// Two opposite corners are enough to give the mesh a box from -1 to 1.
	std::vector<MeshVertex> vertices(2);
	vertices[0].Position = { -1, -1, -1 };
	vertices[1].Position = { 1, 1, 1 };
	auto mesh = Ref<Mesh>::Create(Ref<MeshSource>::Create(vertices, std::vector<uint32_t>{ 0, 1, 1 }, std::vector<Submesh>{}));
	Entity a = scene->CreateEntity(), b = scene->CreateEntity(), none = scene->CreateEntity();
	a.AddComponent<MeshComponent>().MeshRef = mesh;
	auto& disabled = b.AddComponent<MeshComponent>();
	disabled.MeshRef = mesh;
	disabled.Enabled = false; // counted all the same
	b.GetComponent<TransformComponent>().Translation = { 10, 0, 0 };
	none.AddComponent<MeshComponent>();
	ASSERT_TRUE(ComputeSceneBounds(scene->Registry, min, max));
	EXPECT_EQ(min, glm::vec3(-1, -1, -1));
	// The box of b is moved by 10 and spans x 9 to 11; joined with that of a, the scene spans -1
	// to 11.
	EXPECT_EQ(max, glm::vec3(11, 1, 1));

	// Layers wrap at 32, so 37 - 32 = 5. The mask below clears only that bit, which leaves a as a
	// caster and excludes b.
	b.GetComponent<IDComponent>().Layer = 37; // layer 5
	scene->ShadowLayerMask = ~(1u << 5);
	EXPECT_TRUE(scene->ShouldCastShadow(a.GetHandle()));
	EXPECT_FALSE(scene->ShouldCastShadow(b.GetHandle()));
	// The layer of a still passes the mask; being inactive is enough to stop it casting.
	scene->SetEntityActive(a.GetHandle(), false);
	EXPECT_FALSE(scene->ShouldCastShadow(a.GetHandle()));
}
