// The camera and light script calls, called from C++ the way the managed side calls them.
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Scripting/ScriptCalls.gen.h"
#include "Scripting/ScriptEngine.h"
#include "ScriptFieldCases.h"

#include <gtest/gtest.h>

using namespace Zelvane;
using namespace Zelvane::ScriptCalls;
using ScriptTest::ExpectFieldCases;
using ScriptTest::Field;

namespace {

	// Sets up the engine but no scene context. The field tests hand their scene to
	// ExpectFieldCases; the others set the context themselves before the first call.
	class CameraLightCalls : public testing::Test
	{
	protected:
		void SetUp() override { ScriptEngine::Init({}); }
		// Clears the engine-wide context so it doesn't carry this scene into the next test.
		void TearDown() override { ScriptEngine::SetSceneContext(nullptr); }

		uint64_t MakeCamera(const char* name)
		{
			Entity entity = scene->CreateEntity(name);
			entity.AddComponent<CameraComponent>();
			return entity.GetUUID();
		}
		// Reads the camera from the scene on each use, so checks see what the script calls stored
		// and not a copy.
		SceneCamera& CameraOf(uint64_t id) { return scene->GetEntityByUUID(id).GetComponent<CameraComponent>().Camera; }

		Ref<Scene> scene = Ref<Scene>::Create();
	};

	// glm matrices are indexed by column, then row. An orthographic projection leaves w at 1, so
	// [3][3] is 1 and [2][3] is 0; a perspective one copies -z into w, giving 0 and -1.
	bool IsOrthographic(const glm::mat4& projection) { return projection[3][3] == 1.0f && projection[2][3] == 0.0f; }

}

TEST_F(CameraLightCalls, CameraFieldsRoundTripAndFallBack)
{
	// Each row pairs a getter and setter with a value to store and read back, then the value the
	// getter falls back to. CullingMask is the exception among the fallbacks: -1 has every bit
	// set, where the other fields answer zero or false. Its test value -2 clears only the lowest
	// bit.
	ExpectFieldCases<CameraComponent>(scene, {
		Field("ProjectionType", &CameraComponent_GetProjectionType, &CameraComponent_SetProjectionType, 0, 0),
		Field("PerspectiveFOV", &CameraComponent_GetPerspectiveFOV, &CameraComponent_SetPerspectiveFOV, 1.25f, 0.0f),
		Field("PerspectiveNear", &CameraComponent_GetPerspectiveNear, &CameraComponent_SetPerspectiveNear, 0.5f, 0.0f),
		Field("PerspectiveFar", &CameraComponent_GetPerspectiveFar, &CameraComponent_SetPerspectiveFar, 0.25f, 0.0f), // nearer than near: kept
		Field("OrthographicSize", &CameraComponent_GetOrthographicSize, &CameraComponent_SetOrthographicSize, 24.0f, 0.0f),
		Field("OrthographicNear", &CameraComponent_GetOrthographicNear, &CameraComponent_SetOrthographicNear, -5.0f, 0.0f),
		Field("OrthographicFar", &CameraComponent_GetOrthographicFar, &CameraComponent_SetOrthographicFar, 50.0f, 0.0f),
		Field("Primary", &CameraComponent_GetPrimary, &CameraComponent_SetPrimary, false, false),
		Field("FixedAspectRatio", &CameraComponent_GetFixedAspectRatio, &CameraComponent_SetFixedAspectRatio, true, false),
		Field("CullingMask", &CameraComponent_GetCullingMask, &CameraComponent_SetCullingMask, -2, -1),
		Field("TargetTexture", &CameraComponent_GetTargetTexture, &CameraComponent_SetTargetTexture, uint64_t(0xABCDEF), uint64_t(0)),
	});
}

TEST_F(CameraLightCalls, LightFieldsRoundTripAndFallBack)
{
	// Three different channel values, so a swapped or dropped channel can't go unnoticed.
	const glm::vec3 orange(1.0f, 0.5f, 0.0f);
	// The three light kinds are separate components with their own calls, so the shared fields are
	// checked again for each.
	ExpectFieldCases<DirectionalLightComponent>(scene, {
		Field("Color", &DirectionalLightComponent_GetColor, &DirectionalLightComponent_SetColor, orange, glm::vec3(0.0f)),
		Field("Intensity", &DirectionalLightComponent_GetIntensity, &DirectionalLightComponent_SetIntensity, 3.5f, 0.0f),
		Field("CastShadows", &DirectionalLightComponent_GetCastShadows, &DirectionalLightComponent_SetCastShadows, false, false),
	});
	ExpectFieldCases<PointLightComponent>(scene, {
		Field("Color", &PointLightComponent_GetColor, &PointLightComponent_SetColor, orange, glm::vec3(0.0f)),
		Field("Intensity", &PointLightComponent_GetIntensity, &PointLightComponent_SetIntensity, 2.0f, 0.0f),
		Field("Range", &PointLightComponent_GetRange, &PointLightComponent_SetRange, -4.0f, 0.0f), // negative: kept
		Field("CastShadows", &PointLightComponent_GetCastShadows, &PointLightComponent_SetCastShadows, false, false),
	});
	ExpectFieldCases<SpotLightComponent>(scene, {
		Field("Color", &SpotLightComponent_GetColor, &SpotLightComponent_SetColor, orange, glm::vec3(0.0f)),
		Field("Intensity", &SpotLightComponent_GetIntensity, &SpotLightComponent_SetIntensity, 0.5f, 0.0f),
		Field("Range", &SpotLightComponent_GetRange, &SpotLightComponent_SetRange, 40.0f, 0.0f),
		Field("InnerAngle", &SpotLightComponent_GetInnerAngle, &SpotLightComponent_SetInnerAngle, 45.0f, 0.0f), // degrees
		Field("OuterAngle", &SpotLightComponent_GetOuterAngle, &SpotLightComponent_SetOuterAngle, 35.0f, 0.0f), // inside the inner: kept
		Field("CastShadows", &SpotLightComponent_GetCastShadows, &SpotLightComponent_SetCastShadows, false, false),
	});
}

TEST_F(CameraLightCalls, ProjectionSettersRebuildWithTheStoredType)
{
	ScriptEngine::SetSceneContext(scene);
	const uint64_t id = MakeCamera("Camera");
	// Gives the camera an aspect ratio of 2, the same as the reference camera built further down.
	CameraOf(id).SetViewportSize(200, 100);
	// A new camera starts orthographic; the steps below depend on that.
	ASSERT_TRUE(IsOrthographic(CameraOf(id).GetProjection()));

	// Size is the full height of the view: 4 gives a half height of 2, and the y scale is 1 / 2 =
	// 0.5.
	CameraComponent_SetOrthographicSize(id, 4.0f);
	EXPECT_FLOAT_EQ(CameraOf(id).GetProjection()[1][1], 0.5f) << "rebuilt at once: 2 / size";
	// Kept to show twice that the matrix is unchanged: after the perspective setters, and after
	// switching back.
	const glm::mat4 orthographic = CameraOf(id).GetProjection();

	// Perspective fields of an orthographic camera are kept and used once the type switches.
	CameraComponent_SetPerspectiveFOV(id, 1.0f);
	CameraComponent_SetPerspectiveNear(id, 0.5f);
	CameraComponent_SetPerspectiveFar(id, 20.0f);
	EXPECT_EQ(CameraOf(id).GetProjection(), orthographic);
	// Type 0 is perspective. The switch itself has to rebuild the matrix, using the three values
	// stored while the camera was still orthographic.
	CameraComponent_SetProjectionType(id, 0);
	// The reference camera has its fields assigned directly, which rebuilds nothing, so
	// SetViewportSize has to come last. With the same inputs the matrices can be compared exactly.
	SceneCamera expected;
	expected.ProjectionType = 0;
	expected.PerspectiveFOV = 1.0f;
	expected.PerspectiveNear = 0.5f;
	expected.PerspectiveFar = 20.0f;
	expected.SetViewportSize(200, 100);
	EXPECT_EQ(CameraOf(id).GetProjection(), expected.GetProjection());
	EXPECT_EQ(CameraOf(id).GetProjection()[2][3], -1.0f) << "perspective";

	// Any type but 0 is orthographic, and the value is kept as given.
	CameraComponent_SetProjectionType(id, 2);
	EXPECT_EQ(CameraComponent_GetProjectionType(id), 2);
	// Back to the size 4 view: the perspective values didn't disturb the orthographic ones.
	EXPECT_EQ(CameraOf(id).GetProjection(), orthographic);
}

TEST_F(CameraLightCalls, FixedAspectRatioAndPrimaryAreOnlyStored)
{
	ScriptEngine::SetSceneContext(scene);
	// Both cameras start with the flag off, so the first resize gives each 200 / 100 = 2. After
	// that only one of them is pinned.
	const uint64_t fixed = MakeCamera("Fixed"), free = MakeCamera("Free");
	scene->OnViewportResize(200, 100);
	const glm::mat4 before = CameraOf(fixed).GetProjection();

	CameraComponent_SetFixedAspectRatio(fixed, true);
	EXPECT_EQ(CameraOf(fixed).GetProjection(), before) << "nothing rebuilt";
	// 100 / 100 = 1 reaches the free camera, while the fixed one stays at 2.
	scene->OnViewportResize(100, 100);
	EXPECT_EQ(CameraOf(fixed).AspectRatio, 2.0f) << "resizes leave it alone";
	EXPECT_EQ(CameraOf(free).AspectRatio, 1.0f);
	// Clearing the flag doesn't catch up with the resize that was skipped. The camera stays at 2
	// instead of 1 until the next resize brings 300 / 100 = 3.
	CameraComponent_SetFixedAspectRatio(fixed, false);
	EXPECT_EQ(CameraOf(fixed).AspectRatio, 2.0f) << "until the next resize";
	scene->OnViewportResize(300, 100);
	EXPECT_EQ(CameraOf(fixed).AspectRatio, 3.0f);

	// Setting Primary on one camera doesn't clear it on another, so a script that moves the role
	// has to clear the old flag itself.
	CameraComponent_SetPrimary(fixed, true);
	CameraComponent_SetPrimary(free, true);
	EXPECT_TRUE(CameraComponent_GetPrimary(fixed) && CameraComponent_GetPrimary(free)) << "both keep the flag";
}
