/*
 * Checks how camera settings and viewport sizes become projection and view matrices, and how a
 * scene picks the camera it renders from. The first tests use a bare SceneCamera, where the
 * viewport size must be set before the projection is meaningful. The last two go through a Scene,
 * which passes its size on to its cameras and combines the primary camera's projection with a view
 * built from the entity's world transform.
 */
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Scene/SceneCamera.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

using namespace Zelvane;

TEST(SceneCamera, DefaultsAndViewportSize)
{
	SceneCamera camera;
	EXPECT_EQ(camera.ProjectionType, 1);
	EXPECT_FLOAT_EQ(camera.PerspectiveFOV, 0.7853982f);
	EXPECT_FLOAT_EQ(camera.PerspectiveNear, 0.01f);
	EXPECT_FLOAT_EQ(camera.PerspectiveFar, 1000.0f);
	EXPECT_FLOAT_EQ(camera.OrthographicSize, 10.0f);
	EXPECT_FLOAT_EQ(camera.OrthographicNear, 0.1f);
	EXPECT_FLOAT_EQ(camera.OrthographicFar, 100.0f);
	// The aspect ratio stays 0 until a viewport size arrives.
	EXPECT_EQ(camera.AspectRatio, 0.0f);

	camera.SetViewportSize(1280, 720);
	EXPECT_FLOAT_EQ(camera.AspectRatio, 1.7777778f);
	const glm::mat4 projection = camera.GetProjection();
	// An orthographic matrix stores 2 / width here, so the division recovers the width: 10 * 1280
	// / 720 = 17.78. The orthographic size is therefore the visible height.
	EXPECT_FLOAT_EQ(2.0f / projection[0][0], 17.777778f); // visible width
	EXPECT_FLOAT_EQ(2.0f / projection[1][1], 10.0f);
	// This offset belongs to a depth range of -1 to 1.
	EXPECT_FLOAT_EQ(projection[3][2], -(100.0f + 0.1f) / (100.0f - 0.1f));

	// A zero width or height, as a minimized window may report, is ignored: the last good aspect
	// ratio and projection remain, and nothing divides by zero.
	for (auto [width, height] : { std::pair{ 0u, 720u }, std::pair{ 1280u, 0u } })
	{
		camera.SetViewportSize(width, height);
		EXPECT_FLOAT_EQ(camera.AspectRatio, 1.7777778f);
		EXPECT_EQ(camera.GetProjection(), projection);
	}
}

TEST(SceneCamera, PerspectiveIsTheStandardRightHandedOne)
{
	SceneCamera camera;
	camera.ProjectionType = 0;
	camera.SetViewportSize(800, 600);
	const glm::mat4 expected = glm::perspectiveRH_NO(0.7853982f, 800.0f / 600.0f, 0.01f, 1000.0f);
	for (int c = 0; c < 4; ++c)
		for (int r = 0; r < 4; ++r)
			EXPECT_NEAR(camera.GetProjection()[c][r], expected[c][r], 1e-5f);
}

TEST(SceneCamera, LooksAlongPlusZWithPlusXOnTheLeft)
{
	SceneCamera camera;
	camera.ProjectionType = 0;
	camera.SetViewportSize(100, 100);
	const glm::mat4 viewProjection = camera.GetProjection() * CalculateViewMatrix(glm::mat4(1.0f));
	const glm::vec4 ahead = viewProjection * glm::vec4(0, 0, 5, 1);
	// A positive w means the point lies in front of the camera.
	EXPECT_GT(ahead.w, 0.0f);
	EXPECT_NEAR(ahead.x / ahead.w, 0.0f, 1e-6f);
	EXPECT_NEAR(ahead.y / ahead.w, 0.0f, 1e-6f);
	EXPECT_LT((viewProjection * glm::vec4(0, 0, -5, 1)).w, 0.0f); // behind
	// With Y up and the view along +Z, +X falls on the left of the screen, so its projected x is
	// negative.
	const glm::vec4 right = viewProjection * glm::vec4(1, 0, 5, 1);
	EXPECT_LT(right.x / right.w, 0.0f);

	// Scale does not change the view; a collapsed forward axis falls back to +Z.
	EXPECT_EQ(CalculateViewMatrix(glm::scale(glm::mat4(1.0f), { 3, 3, 3 })), CalculateViewMatrix(glm::mat4(1.0f)));
	EXPECT_EQ(CalculateViewMatrix(glm::scale(glm::mat4(1.0f), { 1, 1, 0 })), CalculateViewMatrix(glm::mat4(1.0f)));
}

TEST(SceneCamera, ViewportResizeSkipsFixedCamerasButStoresTheSize)
{
	Ref<Scene> scene = Ref<Scene>::Create();
	Entity free = scene->CreateEntity();
	Entity fixed = scene->CreateEntity();
	free.AddComponent<CameraComponent>();
	fixed.AddComponent<CameraComponent>().FixedAspectRatio = true;
	scene->OnViewportResize(1280, 720);
	EXPECT_EQ(scene->ViewportWidth, 1280u);
	EXPECT_EQ(scene->ViewportHeight, 720u);
	EXPECT_FLOAT_EQ(free.GetComponent<CameraComponent>().Camera.AspectRatio, 1.7777778f);
	// Still the initial 0: the resize never touched this camera.
	EXPECT_EQ(fixed.GetComponent<CameraComponent>().Camera.AspectRatio, 0.0f);
}

TEST(SceneCamera, PrimaryCameraIgnoresEnabledAndActivity)
{
	Ref<Scene> scene = Ref<Scene>::Create();
	scene->OnViewportResize(100, 100);
	glm::mat4 viewProjection(0.0f);
	EXPECT_FALSE(scene->GetPrimaryCameraViewProjection(viewProjection));

	Entity secondary = scene->CreateEntity();
	// A camera not marked primary is no fallback, so the lookup still fails.
	secondary.AddComponent<CameraComponent>().Primary = false;
	EXPECT_FALSE(scene->GetPrimaryCameraViewProjection(viewProjection));

	Entity primary = scene->CreateEntity();
	primary.GetComponent<TransformComponent>().Translation = { 0, 0, -3 };
	CameraComponent& camera = primary.AddComponent<CameraComponent>();
	// Disabled and on an inactive entity, the camera is still chosen: only the Primary flag
	// counts.
	camera.Enabled = false;
	scene->SetEntityActive(primary.GetHandle(), false);
	ASSERT_TRUE(scene->GetPrimaryCameraViewProjection(viewProjection));
	const glm::mat4 expected = camera.Camera.GetProjection() * CalculateViewMatrix(primary.GetComponent<TransformComponent>().GetWorldTransform());
	EXPECT_EQ(viewProjection, expected);
}
