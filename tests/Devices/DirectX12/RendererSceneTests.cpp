// The 2D and 3D renderers on the Direct3D 12 back end: the stand-in checks every pipeline and
// draw and does not rasterise, so the scenes are read from its draw log and the clears from the
// targets.
#include "support/D3D12TestSupport.h"
#include "Devices/DirectX12/TextureReadBack.h"
#include "Renderer2D/Renderer2DPixelCases.h"

#include "Content/BuiltInMeshes.h"
#include "Scene/Components/RenderComponents.h"
#include "Devices/DirectX12/D3D12Framebuffer.h"
#include "Devices/DirectX12/D3D12Pipeline.h"
#include "Renderer/CommandBuffer.h"
#include "Renderer/RenderPass.h"
#include "Renderer2D/Renderer2D.h"
#include "Renderer2D/Renderer2DData.h"
#include "Renderer3D/Renderer3D.h"
#include "Renderer3D/Renderer3DData.h"
#include "support/LogCapture.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cstring>
#include <functional>

namespace Zelvane::Testing {
namespace {

namespace SI = D3D12StandIn;
using F = FramebufferTextureFormat;
constexpr uint32_t Size = 16;
const glm::vec4 ClearColour(0.5f, 0.25f, 0.125f, 1.0f); // exact in half floats

// Clip depth -1..1 to 0..1, no y flip: what both renderers hand this back end.
glm::mat4 DepthCorrected(const glm::mat4& m)
{
	glm::mat4 correction(1.0f);
	correction[2][2] = 0.5f;
	correction[3][2] = 0.5f;
	return correction * m;
}

template <class T>
std::vector<T> Records(const std::vector<uint8_t>& bytes)
{
	std::vector<T> records(bytes.size() / sizeof(T));
	std::memcpy(records.data(), bytes.data(), records.size() * sizeof(T));
	return records;
}

// The bytes of a draw's root constant buffers, in root-parameter order.
std::vector<std::vector<uint8_t>> BoundBuffers(const SI::DrawRecord& draw)
{
	std::vector<std::vector<uint8_t>> buffers;
	for (const auto& argument : draw.RootArguments)
		if (argument.Type == D3D12_ROOT_PARAMETER_TYPE_CBV && !argument.Data.empty())
			buffers.push_back(argument.Data);
	return buffers;
}

bool HoldsMatrix(const SI::DrawRecord& draw, const glm::mat4& m)
{
	for (const auto& bytes : BoundBuffers(draw))
		if (bytes.size() >= sizeof(glm::mat4) && std::memcmp(bytes.data(), &m, sizeof(glm::mat4)) == 0)
			return true;
	return false;
}

// Every engine shader compiled for this back end and every pipeline passed the stand-in's checks
// of root signature, input layout and target formats (it refuses the pipeline state otherwise).
void ExpectEveryEnginePipeline()
{
	const Renderer2DData& data2D = Renderer2D::GetData();
	for (const Ref<Shader>& shader : { data2D.QuadShader, data2D.QuadUnlitShader, data2D.CircleShader, data2D.LineShader, data2D.TextShader })
		EXPECT_TRUE(shader && shader->Compiled) << (shader ? shader->GetName() : "missing");
	const Renderer3DData& data3D = Renderer3D::GetData();
	for (const Ref<Shader>& shader : { data3D.PBRShader, data3D.InstancedShader, data3D.SkinnedShader, data3D.LightmapGBufferShader,
			 data3D.LightmapGatherShader, data3D.LightmapDilateShader, data3D.SHProjectShader, data3D.TonemapShader, data3D.TonemapOpaqueShader,
			 data3D.BloomPrefilterShader, data3D.BloomDownsampleShader, data3D.BloomUpsampleShader })
		EXPECT_TRUE(shader && shader->Compiled) << (shader ? shader->GetName() : "missing");

	for (const Ref<Pipeline>& pipeline : { data2D.QuadPipeline, data2D.QuadDepthPipeline, data2D.QuadAdditivePipeline, data2D.QuadAdditiveDepthPipeline,
			 data2D.QuadUnlitPipeline, data2D.QuadUnlitDepthPipeline, data2D.QuadUnlitAdditivePipeline, data2D.QuadUnlitAdditiveDepthPipeline,
			 data2D.CirclePipeline, data2D.LinePipeline, data2D.LineDepthPipeline, data2D.TextPipeline, data2D.TextDepthPipeline,
			 data3D.PBRPipeline, data3D.PBRTwoSidedPipeline, data3D.InstancedPipeline, data3D.InstancedTwoSidedPipeline, data3D.SkinnedPipeline,
			 data3D.SkinnedTwoSidedPipeline, data3D.LightmapGBufferPipeline, data3D.LightmapGatherPipeline, data3D.LightmapDilatePipeline,
			 data3D.SHProjectPipeline, data3D.TonemapPipeline, data3D.TonemapOpaquePipeline, data3D.BloomPrefilterPipeline, data3D.BloomDownsamplePipeline, data3D.BloomUpsamplePipeline })
	{
		ASSERT_TRUE(pipeline);
		EXPECT_NE(pipeline.As<D3D12Pipeline>()->GetPipelineState(), nullptr) << pipeline->GetSpecification().DebugName;
	}
	// The opaque tone map's variants of each curve and vignette, made at first use otherwise.
	for (int mode = 0; mode < 4; ++mode)
	{
		for (const bool vignette : { false, true })
		{
			const Ref<Pipeline>& pipeline = Renderer3D::OpaqueTonemapPipeline(mode, vignette);
			ASSERT_TRUE(pipeline);
			EXPECT_NE(pipeline, data3D.TonemapOpaquePipeline) << "mode " << mode << " vignette " << vignette << ": the variant was made";
			EXPECT_NE(pipeline.As<D3D12Pipeline>()->GetPipelineState(), nullptr) << pipeline->GetSpecification().DebugName;
		}
	}
}

// A scene target (colour RGBA16F, entity ids, depth) with named attachments, its pass and a
// command buffer; frames run between the context's BeginFrame and SwapBuffers.
class RendererScenes : public D3D12Test
{
protected:
	void SetUp() override
	{
		D3D12Test::SetUp();
		std::filesystem::create_directories("Assets");
		std::filesystem::copy(ZV_ENGINE_SHADERS, "Assets/Shaders", std::filesystem::copy_options::recursive);
		Commands = CommandBuffer::Create();
		SI::SetCaptureDrawData(true);
	}
	void TearDown() override
	{
		Context->WaitForGpu();
		Commands = nullptr;
		m_Passes.clear();
		if (m_Renderer2D)
			Renderer2D::Shutdown();
		if (m_Renderer3D)
			Renderer3D::Shutdown();
		D3D12Test::TearDown();
	}
	void Init2D()
	{
		Renderer2DPixels::InitRenderer2D(".");
		m_Renderer2D = true;
	}
	void Init3D()
	{
		Renderer3D::Init();
		// Made at their first use otherwise; every pipeline is checked here.
		Renderer3D::PrepareMeshDrawing();
		Renderer3D::PrepareTransparentTonemap();
		m_Renderer3D = true;
	}
	Ref<Framebuffer> Target(const wchar_t* name)
	{
		const Ref<Framebuffer> target = Framebuffer::Create({ Size, Size, { F::RGBA16F, F::RED_INTEGER, F::DEPTH32F } });
		auto& d3d12 = *target.As<D3D12Framebuffer>();
		d3d12.GetColorAttachments()[0].Resource->SetName((std::wstring(name) + L" colour").c_str());
		d3d12.GetColorAttachments()[1].Resource->SetName((std::wstring(name) + L" ids").c_str());
		return target;
	}
	void BeginPass(const Ref<Framebuffer>& target)
	{
		RenderPassSpecification specification;
		specification.TargetFramebuffer = target;
		specification.AttachmentClearColors = { ClearColour, glm::vec4(-1.0f) };
		m_Passes.push_back(RenderPass::Create(specification));
		Commands->BeginRenderPass(m_Passes.back());
	}
	// One frame; returns the draws the GPU ran, by their first target's name.
	std::map<std::string, std::vector<SI::DrawRecord>> Frame(const std::function<void()>& record)
	{
		SI::TakeDrawLog();
		Context->BeginFrame();
		Renderer::BeginFrame();
		record();
		Context->SwapBuffers();
		Context->WaitForGpu();
		std::map<std::string, std::vector<SI::DrawRecord>> passes;
		for (auto& draw : SI::TakeDrawLog())
			if (!draw.Targets.empty())
				passes[draw.Targets[0]].push_back(std::move(draw));
		return passes;
	}
	// The cleared target: colour, ids -1 and depth 1 wherever nothing was drawn.
	void ExpectCleared(const Ref<Framebuffer>& target, int x, int y)
	{
		EXPECT_EQ(target->ReadPixelFloat(0, x, y), ClearColour) << x << "," << y;
		EXPECT_EQ(target->ReadPixel(1, x, y), -1) << x << "," << y;
		const auto& depth = target.As<D3D12Framebuffer>()->GetDepthAttachment();
		const auto texels = Records<float>(ReadBackResource(*Context, depth.Resource.Get(), depth.State, 4));
		ASSERT_EQ(texels.size(), size_t(Size * Size));
		for (float value : texels)
			ASSERT_EQ(value, 1.0f);
	}

	Ref<CommandBuffer> Commands;

private:
	std::vector<Ref<RenderPass>> m_Passes;
	bool m_Renderer2D = false, m_Renderer3D = false;
};

}

// Two quads, a circle and a line in one 2D pass: one draw per batch with its element count, the
// entity ids in the vertices the draw reads, the depth-corrected camera in its bound buffer.
TEST_F(RendererScenes, The2DSceneDrawsItsBatchesIntoTheClearedTarget)
{
	Init2D();
	const Ref<Framebuffer> target = Target(L"scene");
	const glm::mat4 projection = glm::ortho(0.0f, float(Size), 0.0f, float(Size), -1.0f, 1.0f);
	auto passes = Frame([&] {
		BeginPass(target);
		Renderer2D::SetDepthTest(false);
		Renderer2D::BeginScene(projection);
		Renderer2D::DrawQuad(Renderer2DPixels::Place({ 3, 3 }, { 2, 2 }), glm::vec4(1, 0, 0, 1), 7);
		Renderer2D::DrawQuad(Renderer2DPixels::Place({ 6, 3 }, { 2, 2 }), glm::vec4(0, 1, 0, 1), 8);
		Renderer2D::DrawCircle(Renderer2DPixels::Place({ 10, 10 }, { 4, 4 }), glm::vec4(0, 0, 1, 1), 1.0f, 0.005f, 9);
		Renderer2D::DrawLine({ 1, 14, 0 }, { 8, 14, 0 }, glm::vec4(1), 11);
		Renderer2D::EndScene();
		Commands->EndRenderPass();
	});
	ASSERT_EQ(passes.size(), 1u);
	const auto& draws = passes["resource 'scene colour'"];
	ASSERT_EQ(draws.size(), 3u);
	const glm::mat4 camera = DepthCorrected(projection);

	EXPECT_EQ(draws[0].Pipeline, "Renderer2D-Quad-Unlit-Slots0"); // no 2D lights, no texture but the white one
	EXPECT_EQ(draws[0].Count, 12u);
	ASSERT_FALSE(draws[0].VertexData.empty());
	std::vector<int> quadIds;
	for (const QuadVertex& vertex : Records<QuadVertex>(draws[0].VertexData[0]))
		quadIds.push_back(vertex.EntityID);
	quadIds.resize(8);
	EXPECT_EQ(quadIds, (std::vector<int>{ 7, 7, 7, 7, 8, 8, 8, 8 }));

	EXPECT_EQ(draws[1].Pipeline, "Renderer2D-Circle");
	EXPECT_EQ(draws[1].Count, 6u);
	ASSERT_FALSE(draws[1].VertexData.empty());
	EXPECT_EQ(Records<CircleVertex>(draws[1].VertexData[0]).at(0).EntityID, 9);

	EXPECT_EQ(draws[2].Pipeline, "Renderer2D-Line");
	EXPECT_EQ(draws[2].Count, 2u);
	ASSERT_FALSE(draws[2].VertexData.empty());
	EXPECT_EQ(Records<LineVertex>(draws[2].VertexData[0]).at(1).EntityID, 11);
	for (const auto& draw : draws)
	{
		EXPECT_EQ(draw.TargetFormats, (std::vector{ DXGI_FORMAT_R16G16B16A16_FLOAT, DXGI_FORMAT_R32_SINT })) << draw.Pipeline;
		EXPECT_TRUE(HoldsMatrix(draw, camera)) << draw.Pipeline << ": the camera's depth runs 0..1";
	}
	ExpectCleared(target, 14, 1);
}

// The 2D renderer's pipelines are made for the scene's depth target, yet the overlay UI draws into
// the post target, which has none: with depth testing on or off, the quads are drawn there and
// the stand-in refuses nothing.
TEST_F(RendererScenes, The2DRendererDrawsIntoATargetWithoutDepth)
{
	Init2D();
	const Ref<Framebuffer> target = Framebuffer::Create({ Size, Size, { F::RGBA16F, F::RED_INTEGER } });
	target.As<D3D12Framebuffer>()->GetColorAttachments()[0].Resource->SetName(L"post colour");
	const glm::mat4 projection = glm::ortho(0.0f, float(Size), 0.0f, float(Size), -1.0f, 1.0f);
	for (const bool depthTest : { false, true })
	{
		TakeMessages();
		auto passes = Frame([&] {
			BeginPass(target);
			Renderer2D::SetDepthTest(depthTest);
			Renderer2D::BeginScene(projection);
			Renderer2D::DrawQuad(Renderer2DPixels::Place({ 3, 3 }, { 2, 2 }), glm::vec4(1, 0, 0, 1), 7);
			Renderer2D::EndScene();
			Commands->EndRenderPass();
		});
		EXPECT_EQ(TakeMessages(), std::vector<std::string>{}) << "depth test " << depthTest;
		EXPECT_EQ(passes["resource 'post colour'"].size(), 1u) << "depth test " << depthTest;
	}
	Renderer2D::SetDepthTest(false);
}

// Both renderers start with every engine pipeline; the 3D pass draws each mesh with its entity id
// in its object block and the depth-corrected camera; a 2D pass on another target after it keeps
// its own draws.
TEST_F(RendererScenes, The3DSceneDrawsEachMeshWithItsObjectBlockPerPass)
{
	LogCapture log;
	Init3D();
	Init2D();
	ExpectEveryEnginePipeline();
	const Ref<Framebuffer> scene = Target(L"scene"), overlay = Target(L"overlay");
	const glm::mat4 view = glm::perspective(glm::radians(45.0f), 1.0f, 0.1f, 20.0f) * glm::lookAt(glm::vec3(3, 0, 3), glm::vec3(0), glm::vec3(0, 1, 0));
	const Ref<MeshSource> cube = CreateCubeMeshSource(glm::vec3(1.0f));
	MaterialSlot slot;
	slot.Albedo = { 0.8f, 0.8f, 0.8f, 1.0f };
	const int ids[] = { 7, 9 };
	const glm::mat4 transforms[] = { glm::mat4(1.0f), glm::translate(glm::mat4(1.0f), { 0, 2, 0 }) };
	auto passes = Frame([&] {
		BeginPass(scene);
		Renderer3D::BeginScene(view, { 3, 0, 3 });
		LightData sun;
		sun.Direction = { -1, 0, 0 };
		Renderer3D::SetLights({ sun });
		Renderer3D::SubmitMesh(cube, transforms[0], slot, ids[0], -1, 0);
		Renderer3D::SubmitMesh(cube, transforms[1], slot, ids[1], -1, 0);
		Commands->EndRenderPass();

		BeginPass(overlay);
		Renderer2D::BeginScene(glm::ortho(0.0f, float(Size), 0.0f, float(Size), -1.0f, 1.0f));
		Renderer2D::DrawQuad(Renderer2DPixels::Place({ 3, 3 }, { 2, 2 }), glm::vec4(1), 5);
		Renderer2D::EndScene();
		Commands->EndRenderPass();
	});
	ASSERT_EQ(passes.size(), 2u);
	const auto& meshes = passes["resource 'scene colour'"];
	ASSERT_EQ(meshes.size(), 2u);
	for (size_t i = 0; i < meshes.size(); ++i)
	{
		const auto& draw = meshes[i];
		EXPECT_EQ(draw.Pipeline, "Renderer3D-PBR");
		EXPECT_EQ(draw.Type, SI::DrawRecord::Kind::DrawIndexed);
		EXPECT_EQ(draw.Count, 36u) << "the cube's indices";
		EXPECT_EQ(draw.DepthTarget.empty(), false);
		EXPECT_TRUE(HoldsMatrix(draw, DepthCorrected(view))) << "the camera's depth runs 0..1";
		bool found = false;
		for (const auto& bytes : BoundBuffers(draw))
			if (bytes.size() >= sizeof(ObjectData))
			{
				const ObjectData object = Records<ObjectData>(bytes).at(0);
				if (object.Transform == transforms[i])
				{
					found = true;
					EXPECT_EQ(object.EntityID, ids[i]);
					EXPECT_EQ(object.Albedo, slot.Albedo);
				}
			}
		EXPECT_TRUE(found) << "the object block of entity " << ids[i];
	}
	const auto& quads = passes["resource 'overlay colour'"];
	ASSERT_EQ(quads.size(), 1u);
	EXPECT_EQ(quads[0].Count, 6u);
	EXPECT_EQ(Records<QuadVertex>(quads[0].VertexData.at(0)).at(0).EntityID, 5);
	ExpectCleared(overlay, 12, 12);
	for (const auto& message : log.Messages())
		EXPECT_LT(message.Level, spdlog::level::err) << message.Text;
}

}
