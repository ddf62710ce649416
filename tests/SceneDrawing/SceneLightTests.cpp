// Light gathering and the cut to 64: the records that reach the 3D renderer's light block.
#include "support/LogCapture.h"
#include "support/ScopedRendererAPI.h"

#include "Scene/Components.h"
#include "SceneDrawing/SceneRenderQueries.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "SceneDrawing/SceneDrawingState.h"
#include "SceneDrawing/SceneRenderer.h"
#include "Renderer3D/Renderer3D.h"
#include "Renderer3D/Renderer3DData.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>

using namespace Zelvane;

namespace {
	// Type is 0 for directional, 1 for point and 2 for spot lights. A ShadowIndex of -1 marks a
	// light without a shadow slot.
	LightData Point(glm::vec3 position, float range, glm::vec3 color = glm::vec3(1.0f), int shadow = -1)
	{
		LightData light;
		light.Type = 1;
		light.Position = position;
		light.Range = range;
		light.Color = color;
		light.ShadowIndex = shadow;
		return light;
	}

	// The camera at the origin looking down -z.
	FrustumPlanes CameraPlanes()
	{
		// With a 90 degree field of view and an aspect of 1, the visible half-width at a depth
		// equals that depth: at z = -5 the view spans x from -5 to 5. The near plane is at 0.1 and
		// the far plane at 100.
		return ExtractFrustumPlanes(glm::perspective(glm::radians(90.0f), 1.0f, 0.1f, 100.0f));
	}

	// Gathers the lights of a fresh scene and reads them back from the renderer's data. That data
	// is static and outlives a test, so SetUp replaces it with a default-made one and each test
	// starts without lights left by another.
	class SceneLightTest : public ::testing::Test
	{
	protected:
		void SetUp() override { Renderer3D::GetData() = Renderer3DData(); }
		void TearDown() override { Renderer3D::Shutdown(); }

		Entity AddEntity(glm::vec3 translation, glm::vec3 rotation = glm::vec3(0.0f))
		{
			Entity entity = Scene->CreateEntity();
			auto& transform = entity.GetComponent<TransformComponent>();
			transform.Translation = translation;
			transform.Rotation = rotation;
			return entity;
		}
		// A reference to the live buffer, so a later Gather shows through it.
		const LightBufferData& Uploaded() const { return Renderer3D::GetData().LightBuffer; }
		// The eye position has to match CameraPlanes, which looks out from the origin.
		void Gather() { SceneRenderer::GatherLights(*Scene, CameraPlanes(), glm::vec3(0.0f)); }

		// Declared before Scene, so it is constructed before the scene is created and destroyed
		// after the scene reference is released.
		Testing::ScopedRendererAPI API{ RendererAPIType::None };
		// The member has the same name as its type, so the type is written with its namespace.
		Ref<Zelvane::Scene> Scene = Ref<Zelvane::Scene>::Create();
	};
}

TEST(FrustumQueries, PlanesAndBoxes)
{
	const FrustumPlanes planes = CameraPlanes();
	// Unit normals make the plane equation give a true distance, which can then be compared with a
	// light's range.
	for (const glm::vec4& plane : planes)
		EXPECT_NEAR(glm::length(glm::vec3(plane)), 1.0f, 1e-5f);
	// A unit cube around its origin. Centred at x = -5.4 its right face is at -4.9, inside the
	// edge at -5. Centred at -8 and scaled by 8 it reaches x = -4.
	const glm::vec3 min(-0.5f), max(0.5f);
	const struct { const char* Name; glm::mat4 Transform; bool Inside; } cases[] = {
		{ "in front", glm::translate(glm::mat4(1.0f), { 0, 0, -5 }), true },
		{ "behind the camera", glm::translate(glm::mat4(1.0f), { 0, 0, 5 }), false },
		{ "beyond the far plane", glm::translate(glm::mat4(1.0f), { 0, 0, -101 }), false },
		{ "far to the left", glm::translate(glm::mat4(1.0f), { -20, 0, -5 }), false },
		{ "straddling the left plane", glm::translate(glm::mat4(1.0f), { -5.4f, 0, -5 }), true },
		{ "scaled to reach in", glm::scale(glm::translate(glm::mat4(1.0f), { -8, 0, -5 }), glm::vec3(8.0f)), true },
	};
	for (const auto& c : cases)
		EXPECT_EQ(IsAABBInFrustum(planes, min, max, c.Transform), c.Inside) << c.Name;
}

TEST(LightOrder, PriorityThenClampedDistanceThenBrightness)
{
	const glm::vec3 camera(0.0f);
	LightData directional;
	directional.Type = 0;
	const LightData shadowedFar = Point({ 0, 0, -90 }, 1, glm::vec3(1.0f), 0);
	const LightData near = Point({ 0, 0, -5 }, 1);
	const LightData far = Point({ 0, 0, -50 }, 1);
	// Both lights hold the camera within their range, so distance minus range clamps to 0 for
	// each. The tie goes to brightness, although the dim light is nearer (2 against 3).
	const LightData insideDim = Point({ 0, 0, -2 }, 10, glm::vec3(0.1f));
	const LightData insideBright = Point({ 0, 0, -3 }, 10, glm::vec3(2.0f));
	EXPECT_TRUE(CompareLights(camera, directional, near));
	EXPECT_TRUE(CompareLights(camera, shadowedFar, near)) << "a shadowed light goes first even when farther";
	EXPECT_TRUE(CompareLights(camera, near, far));
	EXPECT_FALSE(CompareLights(camera, far, near));
	EXPECT_TRUE(CompareLights(camera, insideBright, insideDim)) << "both ranges hold the camera: the brighter first";

	const FrustumPlanes planes = CameraPlanes();
	// The sphere spans z 15 to 25, wholly behind the camera. At z = 3 the same range of 5 reaches
	// z = -2 and stays.
	EXPECT_TRUE(IsLightCulled(planes, Point({ 0, 0, 20 }, 5)));
	EXPECT_FALSE(IsLightCulled(planes, Point({ 0, 0, 3 }, 5))) << "its sphere reaches the near plane";
	// The sphere culled above is kept once it has a shadow slot; a directional light is kept as
	// well.
	EXPECT_FALSE(IsLightCulled(planes, Point({ 0, 0, 20 }, 5, glm::vec3(1.0f), 2)));
	EXPECT_FALSE(IsLightCulled(planes, directional));
}

TEST(LightOrder, SixtyFourOrFewerAreKeptAsGathered)
{
	// A list that fits is neither culled nor sorted. Here z runs from 50 down to -13, an order
	// that nearest-first sorting would change.
	std::vector<LightData> lights;
	for (int i = 0; i < 64; i++)
		lights.push_back(Point({ 0, 0, 50.0f - i }, 1)); // most behind the camera
	const auto before = lights;
	SelectLights(lights, CameraPlanes(), glm::vec3(0.0f));
	ASSERT_EQ(lights.size(), 64u);
	for (size_t i = 0; i < lights.size(); i++)
		EXPECT_EQ(lights[i].Position, before[i].Position);
}

TEST(LightOrder, SeventyPointLightsLoseTheCulledOnesThenTheFarthest)
{
	// 60 + 4 + 6 = 70 lights. Culling drops the 4 behind the camera, and the 66 left are sorted
	// nearest first and cut to 64. The six added last lead, followed by z = -2 to -59.
	std::vector<LightData> lights;
	for (int i = 0; i < 60; i++)
		lights.push_back(Point({ 0, 0, -2.0f - i }, 1)); // in view, nearer first by i
	for (int i = 0; i < 4; i++)
		lights.push_back(Point({ 0, 0, 30.0f + i }, 1)); // behind the camera: culled
	for (int i = 0; i < 6; i++)
		lights.push_back(Point({ 0, 0, -1.5f - i * 0.01f }, 1)); // in view, nearest of all
	SelectLights(lights, CameraPlanes(), glm::vec3(0.0f));
	ASSERT_EQ(lights.size(), 64u);
	for (const LightData& light : lights)
		EXPECT_LT(light.Position.z, 0.0f);
	EXPECT_FLOAT_EQ(lights[0].Position.z, -1.5f);
	EXPECT_FLOAT_EQ(lights[63].Position.z, -59.0f); // -60 and -61 are the two cut
}

TEST_F(SceneLightTest, LightsAreGatheredByTypeWithTheirRecordValues)
{
	// Five lights are added and three arrive: a point light with range 0 and a disabled spot light
	// are left out, while a directional light of intensity 0 stays.
	Entity sun = AddEntity({ 5, 5, 5 }, { glm::radians(90.0f), 0, 0 });
	sun.AddComponent<DirectionalLightComponent>().Intensity = 0.0f; // stays although dark
	auto& point = AddEntity({ 1, 2, 3 }).AddComponent<PointLightComponent>();
	point.Color = { 1.0f, 0.5f, 0.25f };
	point.Intensity = 2.0f;
	point.Range = 4.0f;
	point.CullingMask = 0x5;
	AddEntity({ 9, 9, 9 }).AddComponent<PointLightComponent>().Range = 0.0f; // left out
	Entity spotEntity = AddEntity({ 0, 3, 0 });
	auto& spot = spotEntity.AddComponent<SpotLightComponent>();
	spot.InnerAngle = 10.0f;
	spot.OuterAngle = 20.0f;
	// Gathering takes a spot light's shadow index from this map. No shadow pass runs in the test,
	// so the slot is entered by hand.
	SceneDrawingState::Of(*Scene).SpotShadowSlots[spotEntity.GetHandle()] = 2;
	AddEntity({ 0, 0, 0 }).AddComponent<SpotLightComponent>().Enabled = false;

	Gather();
	const LightBufferData& lights = Uploaded();
	ASSERT_EQ(lights.Count, 3u);
	EXPECT_EQ(lights.Lights[0].Type, 0.0f);
	// The sun's entity stands at (5, 5, 5), but a directional record carries a zero position and a
	// range of 10.
	EXPECT_EQ(lights.Lights[0].Position, glm::vec3(0.0f));
	EXPECT_NEAR(glm::length(lights.Lights[0].Direction - glm::vec3(0, -1, 0)), 0.0f, 1e-5f); // +z turned down
	EXPECT_EQ(lights.Lights[0].Range, 10.0f);
	EXPECT_EQ(lights.Lights[0].Color, glm::vec3(0.0f));
	EXPECT_EQ(lights.Lights[1].Type, 1.0f);
	EXPECT_EQ(lights.Lights[1].Position, glm::vec3(1, 2, 3));
	EXPECT_EQ(lights.Lights[1].Direction, glm::vec3(0, -1, 0));
	// The recorded colour is already multiplied by intensity: (1, 0.5, 0.25) x 2.
	EXPECT_EQ(lights.Lights[1].Color, glm::vec3(2.0f, 1.0f, 0.5f));
	EXPECT_EQ(lights.Lights[1].Range, 4.0f);
	EXPECT_EQ(lights.Lights[1].CosInner, 1.0f);
	EXPECT_EQ(lights.Lights[1].CosOuter, 0.9f);
	EXPECT_EQ(lights.Lights[1].ShadowIndex, -1.0f);
	EXPECT_EQ(lights.Lights[1].CullingMask, 0x5u);
	EXPECT_EQ(lights.Lights[2].Type, 2.0f);
	EXPECT_NEAR(lights.Lights[2].CosInner, std::cos(glm::radians(10.0f)), 1e-6f);
	EXPECT_NEAR(lights.Lights[2].CosOuter, std::cos(glm::radians(20.0f)), 1e-6f);
	EXPECT_EQ(lights.Lights[2].ShadowIndex, 2.0f);
	// The spot entity has no rotation, so this is the unturned light direction, +z.
	EXPECT_EQ(lights.Lights[2].Direction, glm::vec3(0, 0, 1));
}

TEST_F(SceneLightTest, TheLightListIsLoggedWhenItsTypesOrRangesChange)
{
	Testing::LogCapture core(Log::GetCoreLogger());
	// Two gathers of the same empty scene must leave exactly one warning, because an unchanged
	// list is not logged again.
	Gather();
	Gather();
	EXPECT_EQ(core.Messages(), (std::vector<Testing::LogCapture::Message>{
		{ spdlog::level::warn, "[Lights] The scene has no enabled lights; it will render black." } }));
	EXPECT_EQ(Uploaded().Count, 0u);

	Entity lamp = AddEntity({ 1, 2, 3 });
	auto& point = lamp.AddComponent<PointLightComponent>();
	point.Intensity = 2.0f;
	point.Range = 4.0f;
	Gather();
	// One header line and one line per light, so a changed list of one light adds two messages.
	EXPECT_TRUE(core.Contains(spdlog::level::trace, "[Lights] 1 light(s):"));
	EXPECT_TRUE(core.Contains(spdlog::level::trace, "[Lights]   type 1 at (1.0, 2.0, 3.0) colour (2.00, 2.00, 2.00) range 4.00"));
	const size_t logged = core.Messages().size();

	// Moving the lamp alone does not count as a change, since positions are printed but not
	// compared.
	lamp.GetComponent<TransformComponent>().Translation = { 7, 7, 7 };
	point.Range = 4.005f; // the same hundredths
	Gather();
	EXPECT_EQ(core.Messages().size(), logged);
	point.Range = 4.5f;
	Gather();
	EXPECT_EQ(core.Messages().size(), logged + 2);
}
