// Transparent meshes, render-texture assets and their file over the fake device.
#include "FakeDeviceRow.h"
#include "MemoryAssetManager.h"

#include "Content/Material.h"
#include "Content/RenderTextureAsset.h"
#include "Content/RenderTextureSerializer.h"
#include "Scene/Components.h"
#include "SceneDrawing/SceneRenderQueries.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "SceneDrawing/SceneRenderer.h"
#include "Renderer/Renderer.h"

#include <glm/gtc/matrix_transform.hpp>

namespace Zelvane::Testing {

namespace {
	// Fixture that opens a frame and a scene before each test, seen from z = 10 towards the
	// origin. Tests either submit a mesh straight to Renderer3D or let SceneRenderer walk the
	// panes in Scene, then check the recorded commands and the uniform buffers of the fake device.
	class TransparentPassTest : public FakeDeviceRenderer3DTest
	{
	protected:
		void SetUp() override
		{
			FakeDeviceRenderer3DTest::SetUp();
			Renderer::BeginFrame();
			Renderer3D::BeginScene(ViewProjection, Camera);
			// Drops whatever opening the frame and the scene recorded, so that counts and the
			// check of the first call see the test's own commands.
			Commands().Calls.clear();
		}
		// The pane gets no material slots, so the alpha of its base material alone decides which
		// pass takes it.
		Entity AddPane(const glm::vec3& position, float alpha)
		{
			Entity entity = Scene->CreateEntity();
			entity.GetComponent<TransformComponent>().Translation = position;
			auto& component = entity.AddComponent<MeshComponent>();
			component.MeshRef = Box;
			component.BaseMaterial.Albedo.a = alpha;
			return entity;
		}
		// Reads the entity id at byte 104 of the object uniforms written for one draw. The index
		// counts from the start of the frame, so a test that has already drawn must begin a new
		// frame to find its next draw at 0.
		int32_t DrawnEntity(size_t draw) { return ReadAt<int32_t>(Bytes(Renderer3D::GetData().ObjectUniformBuffers.Buffers[draw]), 104); }
		// Count also matches longer entries, so "DrawIndexed" takes in "DrawIndexed 18" and
		// "DrawIndexed 3" alike.
		size_t Draws() const { return Renderer3D::GetData().MainCommandBuffer.As<PassRecordingCommandBuffer>()->Count("DrawIndexed"); }

		const glm::vec3 Camera{ 0.0f, 0.0f, 10.0f };
		const glm::mat4 ViewProjection = glm::perspective(glm::radians(60.0f), 1.0f, 0.1f, 100.0f) *
			glm::lookAt(Camera, glm::vec3(0.0f), glm::vec3(0, 1, 0));
		// The member hides the type of the same name inside the class, hence the qualified
		// Zelvane::Scene here and in the tests.
		Ref<Zelvane::Scene> Scene = Ref<Zelvane::Scene>::Create();
		Ref<Mesh> Box = Ref<Mesh>::Create(ThreePartMesh());
		std::vector<glm::mat4> NoBones;
	};

	std::string Bytes40(const RenderTextureAsset& asset) { return SerializeRenderTexture(asset); }
	Ref<RenderTextureAsset> Read(const std::string& bytes)
	{
		// The 7 becomes the handle of the asset that is read; it is passed in and does not come
		// from the bytes.
		return DeserializeRenderTexture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 7);
	}
}

TEST_F(TransparentPassTest, OnlyMeshesBelowTheOpaqueAlphaTakeThePassFarthestFirst)
{
	struct Case
	{
		float Alpha;
		size_t Draws;
	};
	// An alpha of 0.999 already counts as opaque. NaN fails every ordered comparison and is
	// expected to land in the transparent pass.
	for (const Case& c : { Case{ 0.5f, 1 }, Case{ 0.999f, 0 }, Case{ NAN, 1 } })
	{
		// A new scene for each case, or the panes of earlier cases would add to the draw count.
		Scene = Ref<Zelvane::Scene>::Create();
		AddPane({ 0, 0, 0 }, c.Alpha);
		Commands().Calls.clear();
		SceneRenderer::RenderTransparent(*Scene);
		EXPECT_EQ(Draws(), c.Draws) << c.Alpha;
	}

	Scene = Ref<Zelvane::Scene>::Create();
	// The near pane is created first, so drawing in creation order would fail the checks below.
	const Entity near = AddPane({ 0, 0, 5 }, 0.5f), far = AddPane({ 0, 0, 0 }, 0.5f); // 5 and 10 from the camera
	AddPane({ 0, 0, 200 }, 0.5f); // behind the camera: culled
	// The loop above has used object buffers in this frame; a new frame makes the far pane's draw
	// number 0 again.
	Renderer::BeginFrame();
	Renderer3D::BeginScene(ViewProjection, Camera);
	// Taken after BeginScene and compared as a difference, so the check does not depend on where
	// the counter starts.
	const uint32_t culled = Renderer3D::GetData().CulledObjectCount;
	SceneRenderer::RenderTransparent(*Scene);
	EXPECT_EQ(DrawnEntity(0), int32_t(far.GetHandle()));
	EXPECT_EQ(DrawnEntity(1), int32_t(near.GetHandle()));
	EXPECT_EQ(Renderer3D::GetData().CulledObjectCount, culled + 1);
}

TEST_F(TransparentPassTest, ASlotListSplitsAMeshBetweenTheOpaqueAndTransparentPasses)
{
	Entity entity = AddPane({ 0, 0, 0 }, 1.0f);
	auto& component = entity.GetComponent<MeshComponent>();
	// The base material is opaque here, so the transparent draw can come only from slot 1 with its
	// alpha of 0.25.
	component.MaterialSlots.resize(2);
	component.MaterialSlots[0].Material = Ref<Material>::Create();
	component.MaterialSlots[1].Material = Ref<Material>::Create();
	component.MaterialSlots[1].Material->Albedo.a = 0.25f;
	SceneRenderer::RenderTransparent(*Scene);
	EXPECT_EQ(Commands().Count("DrawIndexed"), 1u);
	// The number is the index count: 3 for this submesh, against 18 for the whole mesh drawn in
	// one call.
	EXPECT_EQ(Commands().Count("DrawIndexed 3"), 1u) << "submesh 1 alone";

	Commands().Calls.clear();
	// The same entity goes through the opaque pass, which must leave out the submesh the
	// transparent pass took, or it would be drawn twice.
	SceneRenderer::SubmitOpaqueMeshes(*Scene, ExtractFrustumPlanes(ViewProjection), Camera, glm::mat4(1.0f));
	EXPECT_EQ(Commands().Count("DrawIndexed 3"), 0u);
}

TEST_F(TransparentPassTest, DrawsPickTheirPipelineAndBindTheOpaqueDepthWhenThereIsOne)
{
	struct Case
	{
		bool Skinned;
		bool TwoSided;
		bool Target;
		const char* Pipeline;
	};
	for (const Case& c : { Case{ false, false, false, "OIT" }, Case{ false, true, true, "OIT-TwoSided" }, Case{ true, false, true, "OIT-Skinned" },
			 Case{ true, true, false, "OIT-Skinned-TwoSided" } })
	{
		Commands().Calls.clear();
		// With a null target there is no opaque depth to read, and the draw has to go ahead
		// without binding slot 27.
		Renderer3D::SetViewportTarget(c.Target ? Framebuffer::Create({ 64, 64, { FramebufferTextureFormat::DEPTH32F } }) : nullptr);
		MaterialSlot slot;
		slot.TwoSided = c.TwoSided;
		// The mask bit is set in the one-sided cases too, so TwoSided = false is an explicit
		// choice of the slot there.
		slot.OverrideMask = MaterialOverrideTwoSided;
		// The bone matrix is passed in all four cases; the unskinned ones must ignore it and bind
		// no bone buffer at 26.
		Renderer3D::SubmitTransparentMesh(ThreePartMesh(false, c.Skinned), glm::mat4(1.0f), slot, 3, { glm::mat4(2.0f) }, -1, 0);
		const auto& calls = Commands().Calls;
		EXPECT_EQ(calls.front(), std::string("BindPipeline ") + c.Pipeline);
		EXPECT_EQ(Commands().Count("BindUniformBuffer 26"), c.Skinned ? 1u : 0u) << c.Pipeline;
		EXPECT_EQ(Commands().Count("BindFramebufferDepth 27"), c.Target ? 1u : 0u) << c.Pipeline;
		// The shorter name also counts the bind at 27, which gives 15 with a target and 14
		// without.
		EXPECT_EQ(Commands().Count("BindFramebufferDepth"), (c.Target ? 1u : 0u) + 14u) << "and the 14 shadow maps";
		EXPECT_EQ(calls.back(), "DrawIndexed 18");
	}
	const Renderer3DData& data = Renderer3D::GetData();
	// Position is the next free buffer, so the one before it holds the bones of the last skinned
	// case. Its 8192 bytes are 128 matrices of 64 bytes: the first is the one passed in, and the
	// last shows that unused places hold the identity.
	const auto& bones = Bytes(data.BoneUniformBuffers.Buffers[data.BoneUniformBuffers.Position - 1]);
	EXPECT_EQ(bones.size(), 8192u);
	EXPECT_EQ(ReadAt<glm::mat4>(bones, 0), glm::mat4(2.0f));
	EXPECT_EQ(ReadAt<glm::mat4>(bones, 8192 - 64), glm::mat4(1.0f));
}

TEST_F(TransparentPassTest, PlacedSubmeshesDrawOneByOneAndAMeshWithoutVerticesNotAtAll)
{
	Renderer3D::SubmitTransparentMesh(ThreePartMesh(true), glm::mat4(1.0f), MaterialSlot(), 1, NoBones, -1, 0);
	EXPECT_EQ(Commands().Count("DrawIndexed"), 3u);
	// The second draw carries the placement of its own submesh, 2 along x, which is why placed
	// submeshes cannot share one draw.
	EXPECT_EQ(ReadAt<glm::mat4>(Bytes(Renderer3D::GetData().ObjectUniformBuffers.Buffers[1]), 0), glm::translate(glm::mat4(1.0f), { 2, 0, 0 }));

	Commands().Calls.clear();
	auto bare = ThreePartMesh();
	bare->VertexBuffer = nullptr;
	Renderer3D::SubmitTransparentMesh(bare, glm::mat4(1.0f), MaterialSlot(), 1, NoBones, -1, 0);
	// Not even a pipeline is bound: the mesh is turned away before anything is recorded.
	EXPECT_TRUE(Commands().Calls.empty());
}

TEST_F(TransparentPassTest, RenderTextureTargetsAreMadeOnceResizedInPlaceAndRemadeForANewVariant)
{
	auto asset = Ref<RenderTextureAsset>::Create();
	asset->Handle = 99;
	// The fake device's count is compared as a difference: three targets for the first call, none
	// for the repeat at the same size, three more for the new variant.
	const uint32_t made = FakeDeviceLog::Get().Framebuffers;
	asset->CreateTargets(1280, 720);
	const Ref<Framebuffer> scene = asset->SceneFramebuffer;
	const Ref<Texture2D> view = asset->ColorTexture;
	asset->CreateTargets(1280, 720);
	EXPECT_EQ(FakeDeviceLog::Get().Framebuffers, made + 3);
	EXPECT_EQ(asset->ColorTexture, view);
	EXPECT_EQ(asset->ColorTexture->Handle, AssetHandle(99));
	EXPECT_EQ(asset->ScenePass->GetSpecification().DebugName, "RenderTextureScene");
	// The first layer adds up from 0 and the second is multiplied down from 1, so each is cleared
	// to the value that leaves the picture unchanged.
	EXPECT_EQ(asset->OITPass->GetSpecification().AttachmentClearColors, (std::vector<glm::vec4>{ glm::vec4(0.0f), glm::vec4(1.0f) }));
	EXPECT_FALSE(asset->OITPass->GetSpecification().ClearDepthAttachment);

	asset->CreateTargets(640, 360);
	EXPECT_EQ(asset->SceneFramebuffer, scene);
	for (const Ref<Framebuffer>& target : { asset->SceneFramebuffer, asset->OITFramebuffer, asset->PostFramebuffer })
		EXPECT_EQ(target.As<FakeFramebuffer>()->Resizes, 1u);
	// The framebuffers survive a resize but the picture does not: a texture kept from before is no
	// longer the asset's and has to be fetched again.
	EXPECT_NE(asset->ColorTexture, view);
	EXPECT_EQ(asset->TargetWidth, 640u);

	asset->TargetVariant = 1;
	// The size is the same as before, so the variant alone forces the new targets.
	asset->CreateTargets(640, 360);
	EXPECT_NE(asset->SceneFramebuffer, scene);
	EXPECT_EQ(FakeDeviceLog::Get().Framebuffers, made + 6);

	// The sides are clamped separately to 16 and 8192, so 4 x 10000 becomes 16 x 8192.
	asset->CreateTargets(4, 10000);
	EXPECT_EQ(asset->PostFramebuffer->GetSpecification().Width, 16u);
	EXPECT_EQ(asset->PostFramebuffer->GetSpecification().Height, 8192u);
}

TEST_F(TransparentPassTest, ResolveTextureGivesTheRenderTexturesPictureOrTheImage)
{
	ScopedMemoryAssets assets;
	auto target = assets.Add(Ref<RenderTextureAsset>::Create(), 11);
	target->Width = 320;
	auto image = assets.Add(Ref<Texture2D>(Ref<FakeTexture2D>::Create("Image")), 12);
	assets.Add(Ref<Material>::Create(), 13);

	// No targets exist yet; resolving the handle makes them at the asset's own size, 320 by the
	// default height of 512.
	const Ref<Texture2D> picture = RenderTextureAsset::ResolveTexture(11);
	ASSERT_TRUE(picture);
	EXPECT_EQ(picture, target->ColorTexture);
	EXPECT_EQ(target->TargetWidth, 320u);
	EXPECT_EQ(target->TargetHeight, 512u);
	EXPECT_EQ(picture->Handle, AssetHandle(11));
	EXPECT_EQ(RenderTextureAsset::ResolveTexture(12), image);
	EXPECT_FALSE(RenderTextureAsset::ResolveTexture(13)) << "a material is no image";
	EXPECT_FALSE(RenderTextureAsset::ResolveTexture(14));
	EXPECT_FALSE(RenderTextureAsset::ResolveTexture(0));
}

TEST_F(TransparentPassTest, RenderTextureCamerasRunTheirOwnThreePasses)
{
	ScopedMemoryAssets assets;
	auto target = assets.Add(Ref<RenderTextureAsset>::Create(), 21);
	target->Width = 200;
	target->Height = 100;
	target->FollowViewport = 1;
	Entity camera = Scene->CreateEntity();
	auto& component = camera.AddComponent<CameraComponent>();
	component.TargetTexture = 21;
	// A camera with a target texture is drawn even though it is not the primary one.
	component.Primary = false;

	// Without a command buffer nothing can be recorded, and the targets are not made either.
	SceneRenderer::RenderToRenderTextures(*Scene, nullptr, 640, 360);
	EXPECT_FALSE(target->SceneFramebuffer);

	const Ref<CommandBuffer> commands = Renderer3D::GetData().MainCommandBuffer;
	SceneRenderer::RenderToRenderTextures(*Scene, commands, 0, 0);
	EXPECT_EQ(target->TargetWidth, 200u) << "no view size: its own";
	EXPECT_EQ(Commands().Passes(), (std::vector<std::string>{ "RenderTextureScene", "RenderTextureOIT", "RenderTexturePost" }));
	EXPECT_EQ(Commands().Count("BindPipeline Tonemap"), 1u);
	// The viewport target stays on the asset's framebuffer afterwards, so a view drawn later has
	// to set its own.
	EXPECT_EQ(Renderer3D::GetData().ViewportTarget, target->SceneFramebuffer);

	SceneRenderer::RenderToRenderTextures(*Scene, commands, 640, 360);
	// FollowViewport lets a view size that is not zero replace the asset's 200 x 100.
	EXPECT_EQ(target->TargetWidth, 640u);

	component.Enabled = false;
	Commands().Calls.clear();
	SceneRenderer::RenderToRenderTextures(*Scene, commands, 640, 360);
	EXPECT_TRUE(Commands().Passes().empty());
}

TEST(RenderTextureFile, KeepsItsFieldsAndClampsTheSize)
{
	RenderTextureAsset asset;
	asset.Width = 4;
	asset.Height = 10000;
	asset.TargetVariant = 3;
	asset.FollowViewport = 1;
	asset.ClearColor = { 0.25f, 0.5f, 0.75f, 0.5f };
	const std::string bytes = Bytes40(asset);
	// 24 bytes of header and size fields, then the clear colour as four floats.
	ASSERT_EQ(bytes.size(), 40u);
	EXPECT_EQ(bytes.substr(0, 4), "ZVRT");
	const Ref<RenderTextureAsset> read = Read(bytes);
	ASSERT_TRUE(read);
	EXPECT_EQ(read->Handle, AssetHandle(7));
	EXPECT_EQ(read->Width, 16u);
	EXPECT_EQ(read->Height, 8192u);
	EXPECT_EQ(read->TargetVariant, 3u);
	EXPECT_EQ(read->FollowViewport, 1u);
	EXPECT_EQ(read->ClearColor, asset.ClearColor);
	EXPECT_FALSE(read->SceneFramebuffer) << "reading makes no targets";
}

TEST(RenderTextureFile, ACutColourKeepsItsDefaultAndADamagedHeaderFails)
{
	RenderTextureAsset asset;
	asset.Width = 300;
	asset.ClearColor = { 1.0f, 1.0f, 1.0f, 1.0f };
	const std::string bytes = Bytes40(asset);
	// 24 ends right before the colour. 30 holds red in bytes 24 to 27 and half of green, so red is
	// read and the torn channel must not fail the file.
	for (size_t cut : { 24u, 30u })
	{
		const Ref<RenderTextureAsset> read = Read(bytes.substr(0, cut));
		ASSERT_TRUE(read) << cut;
		EXPECT_EQ(read->Width, 300u);
		if (cut == 24)
			EXPECT_EQ(read->ClearColor, glm::vec4(0.1f, 0.1f, 0.1f, 1.0f));
		else
			EXPECT_EQ(read->ClearColor.r, 1.0f) << "the whole red that is there";
	}
	// Anything shorter than 24 bytes fails: empty, inside the tag, the tag alone, and one byte
	// short.
	for (size_t cut : { 0u, 3u, 4u, 12u, 23u })
		EXPECT_FALSE(Read(bytes.substr(0, cut))) << cut;
	std::string overwritten = bytes;
	// The length stays right, so the swapped letters of the tag are the sole reason to fail.
	overwritten.replace(0, 4, "ZVTR");
	EXPECT_FALSE(Read(overwritten));
}

}
