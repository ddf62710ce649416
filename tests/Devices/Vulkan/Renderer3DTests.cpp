// The 3D renderer's mesh shaders and submission on this back end, under the validation layer.
#include "support/VulkanTestSupport.h"

#include "Content/BuiltInMeshes.h"
#include "Scene/Components/RenderComponents.h"
#include "Renderer/CommandBuffer.h"
#include "Renderer3D/Renderer3D.h"
#include "Renderer3D/Renderer3DData.h"
#include "Renderer/RenderPass.h"

#include <glm/gtc/matrix_transform.hpp>

#include <filesystem>

namespace Zelvane::Testing {

namespace {
	using F = FramebufferTextureFormat;
	constexpr uint32_t Size = 64;

	// Gives each test a 64 x 64 target with colour, entity ids and depth, and DrawFrame to render
	// one lit view into it. A test only submits its meshes and then reads pixels.
	class VulkanRenderer3DTest : public VulkanTest
	{
	protected:
		void SetUp() override
		{
			VulkanTest::SetUp();
			if (HasFatalFailure())
				return;
			// The shaders must be in the working folder before Init loads them.
			std::filesystem::create_directories("Assets");
			std::filesystem::copy(ZV_ENGINE_SHADERS, "Assets/Shaders", std::filesystem::copy_options::recursive);
			Renderer3D::Init();
			Renderer3D::PrepareMeshDrawing();
			// Set ahead of the assertions, so a shader that fails to compile still leads to a
			// Shutdown in TearDown.
			m_Initialised = true;
			const Renderer3DData& data = Renderer3D::GetData();
			ASSERT_TRUE(data.PBRShader->Compiled && data.InstancedShader->Compiled && data.SkinnedShader->Compiled);
			ASSERT_EQ(data.PBRPipeline->GetSpecification().FrontFace, FrontFace::Clockwise);
			Target = Framebuffer::Create({ Size, Size, { F::RGBA16F, F::RED_INTEGER, F::DEPTH32F } });
			RenderPassSpecification pass;
			pass.TargetFramebuffer = Target;
			// Black for the colour and -1 for the ids, so a pixel no mesh has touched reads as -1
			// and cannot be mistaken for entity 0.
			pass.AttachmentClearColors = { glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), glm::vec4(-1.0f) };
			Pass = RenderPass::Create(pass);
			Commands = CommandBuffer::Create();
		}
		void TearDown() override
		{
			// The last frame may still be using the target and command buffer, so the device is
			// idle before they are released.
			Context().WaitIdle();
			Commands = nullptr;
			Pass = nullptr;
			Target = nullptr;
			if (m_Initialised)
				Renderer3D::Shutdown();
			VulkanTest::TearDown();
		}

		// One frame of the view: the caller submits between the set-up and the end of the pass.
		bool DrawFrame(const glm::mat4& viewProjection, const glm::vec3& camera, const std::function<void()>& submit)
		{
			const bool ran = RunFrame([&] {
				Commands->BeginRenderPass(Pass);
				Renderer3D::BeginScene(viewProjection, camera);
				LightData sun;
				sun.Type = 0;
				// The light travels towards -X, so it strikes faces that look towards +X and
				// leaves those facing +Z without direct light.
				sun.Direction = { -1, 0, 0 };
				sun.Color = glm::vec3(3.0f);
				Renderer3D::SetLights({ sun });
				// Runs inside the pass, after the camera and light are set, so submitted meshes
				// belong to this scene.
				submit();
				Commands->EndRenderPass();
			});
			// Lets callers read the target as soon as this returns.
			Context().WaitIdle();
			return ran;
		}

		Ref<Framebuffer> Target;
		Ref<RenderPass> Pass;
		Ref<CommandBuffer> Commands;

	private:
		bool m_Initialised = false;
	};
}

TEST_F(VulkanRenderer3DTest, ALitCubeFaceIsBrighterThanItsUnlitFaceAndCarriesTheEntityId)
{
	// Seen from (3, 0, 3), the cube's near vertical edge falls on the centre column, with the +X
	// face to its right and the +Z face to its left.
	const glm::mat4 view = glm::perspective(glm::radians(45.0f), 1.0f, 0.1f, 20.0f) * glm::lookAt(glm::vec3(3, 0, 3), glm::vec3(0), glm::vec3(0, 1, 0));
	const Ref<MeshSource> cube = CreateCubeMeshSource(glm::vec3(1.0f));
	MaterialSlot slot;
	slot.Albedo = { 0.8f, 0.8f, 0.8f, 1.0f };
	ASSERT_TRUE(DrawFrame(view, { 3, 0, 3 }, [&] { Renderer3D::SubmitMesh(cube, glm::mat4(1.0f), slot, 7, -1, 0); }));

	const int y = Size / 2;
	// Six pixels either side of that edge. For a cube one unit wide each face spans about 13
	// pixels there, so both samples lie well inside a face.
	const glm::vec4 lit = Target->ReadPixelFloat(0, Size / 2 + 6, y), unlit = Target->ReadPixelFloat(0, Size / 2 - 6, y);
	EXPECT_GT(lit.r + lit.g + lit.b, 0.5f);
	// Compares the faces by a margin instead of asking for black, which leaves room for ambient
	// light on the unlit one.
	EXPECT_GT(lit.r + lit.g + lit.b, unlit.r + unlit.g + unlit.b + 0.3f);
	EXPECT_EQ(Target->ReadPixel(1, Size / 2 + 6, y), 7);
	EXPECT_EQ(Target->ReadPixel(1, Size / 2 - 6, y), 7);
	EXPECT_EQ(Target->ReadPixel(1, 1, 1), -1);
}

// Slots without a light load their never-cleared maps rather than clearing them; the frames
// around them still validate and draw.
TEST_F(VulkanRenderer3DTest, ShadowSlotsWithoutALightAreBegunAndEndedWithoutClearing)
{
	const glm::mat4 none(1.0f);
	const glm::mat4 light = glm::ortho(-3.0f, 3.0f, -3.0f, 3.0f, 0.1f, 10.0f) * glm::lookAt(glm::vec3(5, 0, 0), glm::vec3(0), glm::vec3(0, 1, 0));
	const Ref<MeshSource> cube = CreateCubeMeshSource(glm::vec3(1.0f));
	for (int frame = 0; frame < 2; frame++)
		ASSERT_TRUE(RunFrame([&] {
			Renderer3D::ResetShadowAllocation();
			for (int32_t c = 0; c < 4; c++)
			{
				// Frame 0 leaves all slots without a light. Frame 1 gives cascade 0 a real matrix
				// and a caster, so a drawn slot sits beside untouched ones. The identity matrix
				// stands for no light.
				Renderer3D::BeginShadowCascade(c, frame == 1 && c == 0 ? light : none);
				if (frame == 1 && c == 0)
					Renderer3D::SubmitShadowCaster(cube, glm::mat4(1.0f), -1);
				// Each begin is paired with an end, also when nothing was submitted between them.
				Renderer3D::EndShadowPass();
			}
			for (int32_t s = 0; s < 4; s++)
			{
				Renderer3D::BeginSpotShadow(s, none);
				Renderer3D::EndShadowPass();
			}
			for (int32_t f = 0; f < 6; f++)
			{
				Renderer3D::BeginPointShadowFace(f, none);
				Renderer3D::EndShadowPass();
			}
		})) << frame;
	Context().WaitIdle();

	const glm::mat4 view = glm::perspective(glm::radians(45.0f), 1.0f, 0.1f, 20.0f) * glm::lookAt(glm::vec3(3, 0, 3), glm::vec3(0), glm::vec3(0, 1, 0));
	// The same view as the lit cube test, drawn after the shadow frames: the +X face must still
	// carry its id and be lit.
	ASSERT_TRUE(DrawFrame(view, { 3, 0, 3 }, [&] { Renderer3D::SubmitMesh(cube, glm::mat4(1.0f), MaterialSlot(), 7, -1, 0); }));
	EXPECT_EQ(Target->ReadPixel(1, Size / 2 + 6, Size / 2), 7);
	const glm::vec4 lit = Target->ReadPixelFloat(0, Size / 2 + 6, Size / 2);
	EXPECT_GT(lit.r + lit.g + lit.b, 0.5f);
}

TEST_F(VulkanRenderer3DTest, SixHundredInstancesDrawInThreeIndirectBatches)
{
	std::vector<glm::mat4> transforms;
	std::vector<int> ids;
	for (int row = 0; row < 20; row++)
		for (int column = 0; column < 30; column++)
		{
			transforms.push_back(glm::scale(glm::translate(glm::mat4(1.0f), { column - 14.5f, row - 9.5f, 0.0f }), glm::vec3(0.8f)));
			// Ids run from 100 to 699 without repeats, so a pixel's id names exactly one instance.
			ids.push_back(100 + row * 30 + column);
		}
	// The 30 x 20 grid fills the view exactly, so a cell is about 2.1 pixels wide and 3.2 high.
	const glm::mat4 view = glm::ortho(-15.0f, 15.0f, -10.0f, 10.0f, 0.1f, 10.0f) * glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0), glm::vec3(0, 1, 0));
	const Ref<MeshSource> cube = CreateCubeMeshSource(glm::vec3(1.0f));
	ASSERT_TRUE(DrawFrame(view, { 0, 0, 5 }, [&] { Renderer3D::SubmitMeshInstanced(cube, -1, MaterialSlot(), transforms, ids, 0); }));
	// One step per indirect draw: 600 instances have to be split into three, not sent as one or as
	// 600.
	EXPECT_EQ(Renderer3D::GetData().IndirectArgsBuffers.Position, 3u);
	for (const auto& [column, row] : { std::pair{ 0, 0 }, std::pair{ 16, 8 }, std::pair{ 29, 19 } })
	{
		// Samples the middle of a cell. Column 16, row 8 gives x = int(35.2) = 35, y = int(27.2) =
		// 27 and id 100 + 240 + 16 = 356. The three picks are instances 0, 256 and 599, so both
		// ends of the list are covered. Row 0 is the lowest in the view and is read at small y.
		const int x = int((column + 0.5f) / 30.0f * Size), y = int((row + 0.5f) / 20.0f * Size);
		EXPECT_EQ(Target->ReadPixel(1, x, y), 100 + row * 30 + column) << column << "," << row;
	}
}

}
