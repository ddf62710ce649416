// What the mesh shaders draw on OpenGL (llvmpipe): lit faces, entity ids, instances, skinning
// and material textures bound by sampler name.
#include "Renderer3DGLFixture.h"
#include "support/LogCapture.h"
#include "support/RecordingCommandBuffer.h"

#include "Content/Animation.h"
#include "Content/BuiltInMeshes.h"
#include "Content/Material.h"
#include "Scene/Components/RenderComponents.h"
#include "Renderer/Framebuffer.h"
#include "Renderer/RenderPass.h"

#include <glm/gtc/matrix_transform.hpp>

#include <fstream>

namespace Zelvane::Testing {

namespace {
	// Draws real meshes into a small float target and reads single pixels back: colour from
	// attachment 0, entity id from attachment 1. Begin opens the pass, starts the view and sets
	// the lights; the test then submits its meshes, and End closes the pass before anything is
	// read. The renderer's command buffer is wrapped in a recorder, so the tests can check the
	// calls as well as the picture. Pixel positions are worked out from this size and each test's
	// camera.
	constexpr uint32_t Size = 64;

	class Renderer3DPixelTest : public Renderer3DGLTest
	{
	protected:
		void SetUp() override
		{
			Renderer3DGLTest::SetUp();
			Renderer3DData& data = Renderer3D::GetData();
			// A fatal failure in SetUp keeps the test body from running, so nothing is drawn with
			// a shader that did not compile.
			ASSERT_TRUE(data.PBRShader->Compiled && data.InstancedShader->Compiled && data.SkinnedShader->Compiled);
			Recorder = Ref<RecordingCommandBuffer>::Create();
			// The recorder takes hold of the real command buffer before it replaces it, so calls
			// are noted and still drawn.
			Recorder->Inner = data.MainCommandBuffer;
			data.MainCommandBuffer = Recorder;
			using F = FramebufferTextureFormat;
			// The formats are those the mesh pipelines are built for, in the same order.
			Target = Framebuffer::Create({ Size, Size, { F::RGBA16F, F::RED_INTEGER, F::DEPTH32F } });
			RenderPassSpecification pass;
			pass.TargetFramebuffer = Target;
			pass.ClearColor = { 0.0f, 0.0f, 0.0f, 1.0f };
			pass.DebugName = "Test3D";
			Pass = RenderPass::Create(pass);
		}
		void TearDown() override
		{
			// This reference goes first, so that Shutdown, which clears MainCommandBuffer, can let
			// go of the recorder while the context is still there.
			Recorder = nullptr;
			Renderer3DGLTest::TearDown();
		}

		// Begins the pass and the view; the caller submits, then calls End.
		void Begin(const glm::mat4& viewProjection, const glm::vec3& cameraPosition, const std::vector<LightData>& lights)
		{
			Recorder->BeginRenderPass(Pass);
			// -1 stands for no entity. It is written once the pass has begun and before any draw,
			// so pixels that no mesh covers keep it.
			Target->ClearAttachment(1, -1);
			Renderer3D::BeginScene(viewProjection, cameraPosition);
			Renderer3D::SetLights(lights);
		}
		void End() { Recorder->EndRenderPass(); }

		glm::vec4 Colour(int x, int y) { return Target->ReadPixelFloat(0, x, y); }
		int EntityAt(int x, int y) { return Target->ReadPixel(1, x, y); }
		// The sum of three channels without alpha; it can go above 1, as the target stores floats.
		static float Brightness(const glm::vec4& c) { return c.r + c.g + c.b; }

		// The direction is the way the light travels, so (-1, 0, 0) lights faces that look towards
		// +x.
		static LightData Sun(const glm::vec3& direction)
		{
			LightData light;
			light.Type = 0;
			light.Direction = direction;
			light.Color = glm::vec3(3.0f);
			return light;
		}

		Ref<RecordingCommandBuffer> Recorder;
		Ref<Framebuffer> Target;
		Ref<RenderPass> Pass;
	};

	// The camera looks at the origin from (3, 0, 3): the +x face on the right, the +z face on the left.
	glm::mat4 CornerView()
	{
		return glm::perspective(glm::radians(45.0f), 1.0f, 0.1f, 20.0f) * glm::lookAt(glm::vec3(3, 0, 3), glm::vec3(0), glm::vec3(0, 1, 0));
	}
}

TEST_F(Renderer3DPixelTest, ALitCubeFaceIsBrighterThanItsUnlitFaceAndCarriesTheEntityId)
{
	Begin(CornerView(), { 3, 0, 3 }, { Sun({ -1, 0, 0 }) }); // lights the +x face only
	MaterialSlot slot;
	slot.Albedo = { 0.8f, 0.8f, 0.8f, 1.0f };
	Renderer3D::SubmitMesh(CreateCubeMeshSource(glm::vec3(1.0f)), glm::mat4(1.0f), slot, 7, -1, 0);
	End();

	const int y = Size / 2;
	// The edge between the two faces runs down the middle column, so six pixels to either side
	// land on one face each.
	const glm::vec4 lit = Colour(Size / 2 + 6, y), unlit = Colour(Size / 2 - 6, y);
	EXPECT_GT(Brightness(lit), 0.5f);
	// The unlit face need not be black, only clearly darker.
	EXPECT_GT(Brightness(lit), Brightness(unlit) + 0.3f);
	EXPECT_EQ(EntityAt(Size / 2 + 6, y), 7);
	EXPECT_EQ(EntityAt(Size / 2 - 6, y), 7);
	// The corner lies outside the cube and shows what the clears left: no entity and black.
	EXPECT_EQ(EntityAt(1, 1), -1);
	EXPECT_EQ(Brightness(Colour(1, 1)), 0.0f);
}

TEST_F(Renderer3DPixelTest, SixHundredInstancesDrawInThreeIndirectDrawsWithTheirIds)
{
	// A 30 x 20 grid of small cubes filling the view.
	std::vector<glm::mat4> transforms;
	std::vector<int> ids;
	for (int row = 0; row < 20; row++)
		for (int column = 0; column < 30; column++)
		{
			// Cube centres run from -14.5 to 14.5 across and -9.5 to 9.5 up, inside the view's 30
			// x 20 units. The scale of 0.8 leaves a gap between neighbours.
			transforms.push_back(glm::scale(glm::translate(glm::mat4(1.0f), { column - 14.5f, row - 9.5f, 0.0f }), glm::vec3(0.8f)));
			// The id encodes the grid place, so a pixel tells exactly which instance it shows.
			ids.push_back(100 + row * 30 + column);
		}
	const glm::mat4 view = glm::ortho(-15.0f, 15.0f, -10.0f, 10.0f, 0.1f, 10.0f) * glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0), glm::vec3(0, 1, 0));
	Begin(view, { 0, 0, 5 }, { Sun({ 0, 0, -1 }) });
	Renderer3D::SubmitMeshInstanced(CreateCubeMeshSource(glm::vec3(1.0f)), -1, MaterialSlot(), transforms, ids, 0);
	End();

	// The 600 instances are too many for one draw and are split into three. The last instance
	// checked below shows that the ids stay right across the split.
	EXPECT_EQ(std::count(Recorder->Calls.begin(), Recorder->Calls.end(), "DrawIndexedIndirect"), 3);
	// Pixel centres at the cube centres of the first, a middle and the last instance.
	auto pixelOf = [](int column, int row) { return glm::ivec2(int((column + 0.5f) / 30.0f * Size), int((row + 0.5f) / 20.0f * Size)); };
	// For column 16, row 8 the pixel is (16.5 / 30 * 64, 8.5 / 20 * 64) = (35, 27), and the id 100
	// + 240 + 16 = 356.
	for (const auto& [column, row] : { std::pair{ 0, 0 }, std::pair{ 16, 8 }, std::pair{ 29, 19 } })
	{
		const glm::ivec2 p = pixelOf(column, row);
		EXPECT_EQ(EntityAt(p.x, p.y), 100 + row * 30 + column) << column << "," << row;
		EXPECT_GT(Brightness(Colour(p.x, p.y)), 0.5f);
	}
}

TEST_F(Renderer3DPixelTest, TheSkinnedBarBendsWithItsBoneMatrices)
{
	// The view is 4 units wide and high, so one unit is 16 pixels.
	const glm::mat4 view = glm::ortho(-2.0f, 2.0f, -1.0f, 3.0f, 0.1f, 10.0f) * glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0), glm::vec3(0, 1, 0));
	const Ref<MeshSource> bar = CreateSkinnedBarMeshSource();
	ASSERT_TRUE(bar && bar->SkinnedVertexBuffer);
	// Pixels: the bar's top at rest (x 0, y 1.8) and one unit to its right.
	const glm::ivec2 restTop(Size / 2, int((1.8f + 1.0f) / 4.0f * Size)), movedTop(int((1.0f + 2.0f) / 4.0f * Size), restTop.y);
	// A point low on the bar, at pixel row 1.3 / 4 * 64 = 20, where only the root bone should act.
	const glm::ivec2 base(Size / 2, int((0.3f + 1.0f) / 4.0f * Size));

	for (bool bent : { false, true })
	{
		// The first matrix is the root's and stays the identity; only the second one moves, by one
		// unit or 16 pixels to the right.
		const std::vector<glm::mat4> bones = { glm::mat4(1.0f), bent ? glm::translate(glm::mat4(1.0f), { 1, 0, 0 }) : glm::mat4(1.0f) };
		Begin(view, { 0, 0, 5 }, { Sun({ 0, 0, -1 }) });
		Renderer3D::SubmitSkinnedMesh(bar, glm::mat4(1.0f), MaterialSlot(), 3, bones, -1, 0);
		End();
		EXPECT_EQ(EntityAt(base.x, base.y), 3) << "the root part stays, bent " << bent;
		EXPECT_EQ(EntityAt(restTop.x, restTop.y), bent ? -1 : 3) << bent;
		EXPECT_EQ(EntityAt(movedTop.x, movedTop.y), bent ? 3 : -1) << bent;
	}
	// One bind for each of the two frames.
	EXPECT_EQ(std::count(Recorder->Calls.begin(), Recorder->Calls.end(), "BindPipeline Renderer3D-PBR-Skinned"), 2);
}

TEST_F(Renderer3DPixelTest, TheSkinnedBarPlayingWaveLeansOneWayThenTheOther)
{
	const glm::mat4 view = glm::ortho(-2.0f, 2.0f, -1.0f, 3.0f, 0.1f, 10.0f) * glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0), glm::vec3(0, 1, 0));
	const Ref<MeshSource> bar = CreateSkinnedBarMeshSource();
	ASSERT_EQ(bar->Animations.size(), 1u);
	ASSERT_EQ(bar->Animations[0]->Name, "Wave");
	// The mean column of the bar's pixels in the image's top half, against the middle column.
	auto topLean = [&](float seconds) {
		std::vector<glm::mat4> bones;
		// Fills bones with the pose at the given second, which goes straight into the skinned
		// draw.
		bar->Animations[0]->SampleModelTransforms(bar->Skeleton, nullptr, seconds, true, bones);
		Begin(view, { 0, 0, 5 }, { Sun({ 0, 0, -1 }) });
		Renderer3D::SubmitSkinnedMesh(bar, glm::mat4(1.0f), MaterialSlot(), 4, bones, -1, 0);
		End();
		double sum = 0.0, count = 0.0;
		// Row 32 is y = 1 in the world. The rows below hold the part that stays, which would pull
		// the mean towards the middle.
		for (int y = int(Size) / 2; y < int(Size); y++)
			for (int x = 0; x < int(Size); x++)
				if (EntityAt(x, y) == 4)
				{
					sum += x;
					count += 1.0;
				}
		EXPECT_GT(count, 0.0) << seconds;
		// The middle of columns 0 to 63 is 31.5, so a positive result leans right. The check above
		// does not stop the test, hence the guard against dividing by zero.
		return count > 0.0 ? sum / count - (double(Size) - 1.0) / 2.0 : 0.0;
	};
	// The clip turns the upper bone from -0.3 rad about Z at 0 s to +0.3 rad at 1 s.
	const double atStart = topLean(0.0f), atOne = topLean(1.0f);
	// Turning by -0.3 about Z takes the up direction to (0.30, 0.96), so the top leans right
	// first; +0.3 mirrors it.
	EXPECT_GT(atStart, 1.0);
	EXPECT_LT(atOne, -1.0);
}

TEST_F(Renderer3DPixelTest, AMaterialShaderSamplesTheTextureItsSamplerNames)
{
	// A material shader of the game's own: the PBR vertex stage, a fragment stage that shows u_Tint.
	std::ofstream("Assets/Shaders/TintTest.glsl") << R"(#type vertex
#version 450 core
#include "Renderer3D_Blocks.glsl"
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec3 a_Tangent;
layout(location = 3) in vec2 a_TexCoord;
layout(location = 4) in vec2 a_TexCoord1;
#include "Renderer3D_Vertex.glsl"
void main() { EmitVertex3D(u_Object.Transform, a_Position, a_Normal, a_Tangent, a_TexCoord, a_TexCoord1, u_Object.EntityID); }
#type fragment
#version 450 core
#include "Renderer3D_Blocks.glsl"
layout(binding = 41) uniform sampler2D u_Tint;
layout(location = 5) in flat int v_EntityID;
layout(location = 0) out vec4 o_Color;
layout(location = 1) out int o_EntityID;
void main() { o_Color = texture(u_Tint, vec2(0.5)); o_EntityID = v_EntityID; }
)";
	auto material = Ref<Material>::Create();
	material->ResolvedShader = Shader::Create("Assets/Shaders/TintTest.glsl");
	ASSERT_TRUE(material->ResolvedShader->Compiled);
	TextureSpecification specification;
	Ref<Texture2D> red = Texture2D::Create(1, 1, specification, TextureOptions());
	// Red is the lowest byte, so this is opaque red.
	red->Fill(0xFF0000FF);
	// The key has to be the sampler's name in the shader; that name is the only link between the
	// texture and binding 41.
	material->ResolvedTextures["u_Tint"] = red;
	MaterialSlot slot;
	slot.Material = material;

	// No lights are needed, as the fragment stage writes the texture's colour unlit.
	Begin(CornerView(), { 3, 0, 3 }, {});
	Renderer3D::SubmitMesh(CreateCubeMeshSource(glm::vec3(1.0f)), glm::mat4(1.0f), slot, 5, -1, 0);
	End();
	EXPECT_EQ(Recorder->Calls.front(), "BeginRenderPass Test3D 64x64");
	// The pipeline's name shows that the material's own shader was used in place of the PBR one.
	EXPECT_NE(std::find(Recorder->Calls.begin(), Recorder->Calls.end(), "BindPipeline Custom-" + material->ResolvedShader->GetName()), Recorder->Calls.end());
	const glm::vec4 centre = Colour(Size / 2, Size / 2);
	EXPECT_NEAR(centre.r, 1.0f, 0.01f);
	EXPECT_NEAR(centre.g, 0.0f, 0.01f);
	EXPECT_EQ(EntityAt(Size / 2, Size / 2), 5);

	// Without the texture the sampler gets white.
	material->ResolvedTextures.clear();
	Begin(CornerView(), { 3, 0, 3 }, {});
	Renderer3D::SubmitMesh(CreateCubeMeshSource(glm::vec3(1.0f)), glm::mat4(1.0f), slot, 5, -1, 0);
	End();
	// Green tells the two cases apart, since red is 1 for both the red texture and the white one.
	EXPECT_NEAR(Colour(Size / 2, Size / 2).g, 1.0f, 0.01f);
}

TEST_F(Renderer3DPixelTest, MoreThanSixtyFourLightsAreCutWithAWarning)
{
	// All seventy are alike, so the brightness depends only on how many of them count.
	std::vector<LightData> lights(70, Sun({ -1, 0, 0 }));
	for (auto& light : lights)
		light.Color = glm::vec3(0.05f);
	LogCapture core(Log::GetCoreLogger());
	Begin(CornerView(), { 3, 0, 3 }, lights);
	Renderer3D::SubmitMesh(CreateCubeMeshSource(glm::vec3(1.0f)), glm::mat4(1.0f), MaterialSlot(), 1, -1, 0);
	End();
	EXPECT_TRUE(core.Contains(spdlog::level::warn, "Renderer3D: 70 lights exceed the max of 64; extra lights ignored."));
	// 64 lights of 0.05 reach the lit face: 3.2 in all, not 3.5.
	const glm::vec4 lit = Colour(Size / 2 + 6, Size / 2);
	// Saved before the next pass draws over the target.
	const glm::vec4 reference = lit;
	// Exactly 64 lights must give the same picture. Had all 70 counted, the first one would have
	// had 3.5 / 3.2, about 9 percent more light.
	Begin(CornerView(), { 3, 0, 3 }, std::vector<LightData>(64, lights[0]));
	Renderer3D::SubmitMesh(CreateCubeMeshSource(glm::vec3(1.0f)), glm::mat4(1.0f), MaterialSlot(), 1, -1, 0);
	End();
	EXPECT_NEAR(Brightness(Colour(Size / 2 + 6, Size / 2)), Brightness(reference), 0.01f);
	// Two black pictures would also match, so the face must be visibly lit.
	EXPECT_GT(Brightness(reference), 0.1f);
}

}
