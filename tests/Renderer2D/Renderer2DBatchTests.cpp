// The batching rules, with the device objects replaced by recording fakes (no GPU needed).
#include "support/FakeDevice.h"
#include "support/HeadlessProject.h"
#include "support/LogCapture.h"
#include "support/ScopedRendererAPI.h"

#include "Core/Allocator.h"
#include "Content/ParticleAsset.h"
#include "Content/TileAsset.h"
#include "Content/TilemapAsset.h"
#include "Content/ParticleComponents.h"
#include "Scene/DebugDraw.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Scene/Components.h"
#include "SceneDrawing/SceneRenderer.h"
#include "Renderer/Renderer.h"
#include "Renderer2D/Renderer2D.h"
#include "Renderer2D/Renderer2DData.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

using namespace Zelvane;
using Testing::FakeTexture2D;
using Testing::FakeUniformBuffer;
using Testing::FakeVertexBuffer;
using Testing::FakeCommandBuffer;

namespace {
	// The name is what a recorded texture bind ends with, as in "BindTexture 1 30 T29". Each call
	// makes a new object, so a test that wants one texture used twice keeps the Ref instead of
	// calling this again with the same number.
	Ref<FakeTexture2D> MakeTexture(int i) { return Ref<FakeTexture2D>::Create("T" + std::to_string(i)); }

	// Pipelines are told apart in the recorded calls by their debug name alone, so two slots that
	// a test must distinguish need different names.
	Ref<Pipeline> Named(const char* name)
	{
		PipelineSpecification spec;
		spec.DebugName = name;
		return Ref<Testing::FakePipeline>::Create(spec);
	}

	// Runs the real batching code on fakes: draw calls fill the renderer's own vertex arrays, and
	// a flush uploads them to the fake buffers and records its commands in Commands. Tests
	// therefore look at pending vertices before a flush and at uploaded bytes after it.
	class Renderer2DBatchTest : public ::testing::Test
	{
	protected:
		// Init has to come first: it sets up the renderer's data, whose device objects are then
		// replaced one by one. No scene may begin before the replacement is done, since a scene
		// writes to the camera and light buffers at once.
		void SetUp() override
		{
			Renderer2D::Init();
			Renderer2DData& data = Renderer2D::GetData();
			data.CommandBuffer = Commands;
			data.QuadVertexBuffer = Quads;
			data.CircleVertexBuffer = Circles;
			data.LineVertexBuffer = Lines;
			data.WhiteTexture = Ref<FakeTexture2D>::Create("White");
			// Quads without a texture carry TexIndex 0, so slot 0 must hold the same fake as
			// WhiteTexture. The expected "BindTexture 1 0 White" depends on it.
			data.TextureSlots[0] = data.WhiteTexture;
			for (uint32_t i = 0; i < Renderer2D::CameraRingSize; i++)
			{
				// A camera block starts with the 64-byte matrix, followed by the screen-space flag
				// at offset 64. A light block is 1552 bytes: 16 for the count and its padding,
				// then 32 lights of 48 bytes (8 + 4 + 4 + 12 + 4 + 8 + 4 + 4), 16 + 1536. The
				// fixture keeps its own Refs so that tests can read the bytes back.
				data.CameraUniformBuffers[i] = CameraBuffers[i] = Ref<FakeUniformBuffer>::Create(80);
				data.LightUniformBuffers[i] = LightBuffers[i] = Ref<FakeUniformBuffer>::Create(1552);
			}
			data.QuadPipeline = Named("Renderer2D-Quad");
			data.QuadDepthPipeline = Named("Renderer2D-Quad-Depth");
			data.QuadAdditivePipeline = Named("Renderer2D-Quad-Additive");
			data.QuadAdditiveDepthPipeline = Named("Renderer2D-Quad-Additive-Depth");
			// The unlit variants stand back unless a test names them.
			data.QuadUnlitPipeline = data.QuadUnlitDepthPipeline = nullptr;
			data.QuadUnlitAdditivePipeline = data.QuadUnlitAdditiveDepthPipeline = nullptr;
			data.CirclePipeline = Named("Renderer2D-Circle");
			data.LinePipeline = Named("Renderer2D-Line");
			data.LineDepthPipeline = Named("Renderer2D-Line-Depth"); // told apart here only
			// Depth testing and the screen-space flag are set outside a scene and outlast it, so
			// each test starts from known values.
			data.DepthTest = false;
			data.CameraBuffer.ScreenSpace = 0;
			// Tests compare the counters with absolute numbers, so they have to start from zero.
			Renderer2D::ResetStats();
		}
		void TearDown() override { Renderer2D::Shutdown(); }

		// The bytes of the last upload, so this is meaningful only after a flush with quads in it.
		const QuadVertex* QuadVertices() const { return reinterpret_cast<const QuadVertex*>(Quads->Bytes.data()); }
		// Reads the batch still being filled. Indices count vertices, four per quad, so quad n
		// starts at 4 * n; after a flush the next quad is at 0 again.
		const QuadVertex& PendingQuadVertex(size_t i) const { return Renderer2D::GetData().QuadVertexBufferBase[i]; }

		// One batch of a white quad and Textures textured ones, in a blend mode, with or without
		// depth and under Lights lights, binds the Expected pipeline once and draws once.
		struct PipelineCase
		{
			int Textures;
			uint32_t Mode;
			bool Depth;
			size_t Lights;
			const char* Expected;
		};
		// Each case is a scene of its own. All its quads must end up in a single batch, so the
		// number of textures has to stay within the 30 slots beside the white one.
		void ExpectPipelines(std::initializer_list<PipelineCase> cases)
		{
			for (const auto& c : cases)
			{
				Commands->Calls.clear();
				// Depth is set before the scene begins, but lights and blend mode after it:
				// BeginScene empties the light block and goes back to normal blending, which would
				// undo them.
				Renderer2D::SetDepthTest(c.Depth);
				Renderer2D::BeginScene(glm::mat4(1.0f));
				Renderer2D::SetLights(std::vector<Light2DData>(c.Lights));
				Renderer2D::SetQuadBlendMode(c.Mode);
				Renderer2D::DrawQuad(glm::mat4(1.0f), glm::vec4(1.0f));
				for (int i = 0; i < c.Textures; i++)
					Renderer2D::DrawQuad(glm::mat4(1.0f), MakeTexture(i), 1.0f, glm::vec4(1.0f));
				Renderer2D::EndScene();
				// This compares whole strings, because Commands->Count also accepts partial
				// matches: "BindPipeline Unlit" would be found in "BindPipeline Unlit-Depth" as
				// well.
				EXPECT_EQ(std::count(Commands->Calls.begin(), Commands->Calls.end(), c.Expected), 1) << c.Expected << " " << c.Textures;
				EXPECT_EQ(Commands->Count("DrawIndexed"), 1u) << c.Expected;
			}
			// Leaves the defaults behind, since a test may go on drawing after its last case and
			// expect the plain pipeline.
			Renderer2D::SetDepthTest(false);
			Renderer2D::SetQuadBlendMode(1);
		}

		// Members are built in this order and before SetUp runs, so the API is already None when
		// the fakes are made and when Renderer2D::Init is called.
		Testing::ScopedRendererAPI API{ RendererAPIType::None };
		Ref<FakeCommandBuffer> Commands = Ref<FakeCommandBuffer>::Create();
		Ref<FakeVertexBuffer> Quads = Ref<FakeVertexBuffer>::Create();
		Ref<FakeVertexBuffer> Circles = Ref<FakeVertexBuffer>::Create();
		Ref<FakeVertexBuffer> Lines = Ref<FakeVertexBuffer>::Create();
		Ref<FakeUniformBuffer> CameraBuffers[Renderer2D::CameraRingSize];
		Ref<FakeUniformBuffer> LightBuffers[Renderer2D::CameraRingSize];
	};
}

TEST(Renderer2DInitTest, LogsTheWorkingFolderAndCountsItsArraysUnderItsOwnCategory)
{
	Testing::ScopedRendererAPI api(RendererAPIType::None);
	// Memory is checked as a difference from this value, because the category may already hold
	// something when the test starts.
	const uint64_t before = Allocator::GetCategoryStats(MemoryCategoryRenderer2D).CurrentBytes;
	const uint16_t category = Allocator::GetCurrentCategory();
	// The level is part of what is checked, so this capture formats it too.
	auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
	// The empty last argument drops the line ending, so a formatted entry is exactly the level, a
	// space and the message, and can be compared as a whole string below.
	sink->set_formatter(std::make_unique<spdlog::pattern_formatter>("%l %v", spdlog::pattern_time_type::local, ""));
	Log::GetCoreLogger()->sinks().push_back(sink);
	Renderer2D::Init();
	// The logger outlives the test, so the sink comes off again as soon as Init has logged. The
	// local pointer keeps the captured lines alive.
	std::erase(Log::GetCoreLogger()->sinks(), sink);

	// The four vertex arrays at least: 80,000 quad, circle, line and text vertices.
	EXPECT_GE(Allocator::GetCategoryStats(MemoryCategoryRenderer2D).CurrentBytes - before, 4160000u * 2 + 2560000u + 3520000u);
	// Init switches to its own category for its arrays and must put the caller's back; otherwise
	// later allocations would be counted under the renderer.
	EXPECT_EQ(Allocator::GetCurrentCategory(), category);
	const auto lines = sink->last_formatted();
	EXPECT_NE(std::find(lines.begin(), lines.end(), "info Current path: " + std::filesystem::current_path().string()), lines.end());
	EXPECT_EQ(Renderer2D::GetData().QuadPipelineSpec.DebugName, "Renderer2D-Quad");
	Renderer2D::Shutdown();
	EXPECT_EQ(Renderer2D::GetData().QuadVertexBufferBase, nullptr);
	EXPECT_EQ(Renderer2D::GetData().QuadPipelineSpec.DebugName, "");
	// Shutdown has to give the vertex arrays back. The 1024 bytes leave room for small leftovers,
	// far below the size of even one array.
	EXPECT_LE(Allocator::GetCategoryStats(MemoryCategoryRenderer2D).CurrentBytes, before + 1024);
}

// EndScene must skip each batch that is empty, down to the pipeline bind, and not merely record a
// draw of zero indices.
TEST_F(Renderer2DBatchTest, SceneWithoutDrawsIssuesNothing)
{
	Renderer2D::BeginScene(glm::mat4(1.0f));
	Renderer2D::EndScene();
	EXPECT_TRUE(Commands->Calls.empty());
}

// The primitives are queued as line, circle, quad, the reverse of the order in which they must be
// drawn. This shows that the flush order is fixed by kind and not by the order of the calls.
TEST_F(Renderer2DBatchTest, ColourQuadVerticesAndFlushOrder)
{
	// The unit quad is centred on the origin and is scaled before it is moved: corner (-0.5, -0.5)
	// becomes (-1, -2) and then (9, 18, 3), the first of the corners expected below.
	const glm::mat4 transform = glm::translate(glm::mat4(1.0f), { 10.0f, 20.0f, 3.0f }) * glm::scale(glm::mat4(1.0f), { 2.0f, 4.0f, 1.0f });
	Renderer2D::BeginScene(glm::mat4(1.0f));
	Renderer2D::DrawLine({ 0, 0, 0 }, { 1, 1, 0 }, { 1, 0, 0, 1 }, 9);
	Renderer2D::DrawCircle(glm::mat4(1.0f), { 0, 1, 0, 1 }, 0.5f, 0.01f, 8);
	Renderer2D::DrawQuad(transform, { 0.25f, 0.5f, 0.75f, 1.0f }, 7);
	Renderer2D::EndScene();

	// The whole list is compared, so an extra, missing or reordered command fails. Quads and
	// circles are drawn by index, six per shape, while lines bind no index buffer and are counted
	// in vertices, two per line.
	const std::vector<std::string> expected = {
		"BindPipeline Renderer2D-Quad", "BindUniformBuffer 0", "BindUniformBuffer 2", "BindTexture 1 0 White",
		"BindTexture 32 0 White", "BindVertexBuffer", "BindIndexBuffer", "DrawIndexed 6",
		"BindPipeline Renderer2D-Circle", "BindUniformBuffer 0", "BindVertexBuffer", "BindIndexBuffer", "DrawIndexed 6",
		"BindPipeline Renderer2D-Line", "BindUniformBuffer 0", "BindVertexBuffer", "DrawLines 2",
	};
	EXPECT_EQ(Commands->Calls, expected);
	EXPECT_EQ(Renderer2D::GetStats().DrawCalls, 3u);
	EXPECT_EQ(Renderer2D::GetStats().QuadCount, 2u); // the quad and the circle; lines do not count

	// One quad uploads four vertices of 52 bytes, not the whole array behind them. The corners and
	// texture coordinates below run anticlockwise from the lower left.
	ASSERT_EQ(Quads->LastSize, 4u * 52u);
	const glm::vec3 corners[4] = { { 9, 18, 3 }, { 11, 18, 3 }, { 11, 22, 3 }, { 9, 22, 3 } };
	const glm::vec2 uvs[4] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
	for (int i = 0; i < 4; i++)
	{
		const QuadVertex& v = QuadVertices()[i];
		EXPECT_EQ(v.Position, corners[i]) << i;
		EXPECT_EQ(v.TexCoord, uvs[i]) << i;
		EXPECT_EQ(v.Color, glm::vec4(0.25f, 0.5f, 0.75f, 1.0f));
		EXPECT_EQ(v.TexIndex, 0.0f);
		EXPECT_EQ(v.TilingFactor, 1.0f);
		EXPECT_EQ(v.EntityID, 7);
		EXPECT_EQ(v.NormalIndex, -1.0f);
	}

	const CircleVertex* circle = reinterpret_cast<const CircleVertex*>(Circles->Bytes.data());
	// The local corners span -1 to 1, while the world corners come from a unit quad. With the
	// identity transform they are therefore half as large, at -0.5 and 0.5.
	const glm::vec3 local[4] = { { -1, -1, 0 }, { 1, -1, 0 }, { 1, 1, 0 }, { -1, 1, 0 } };
	for (int i = 0; i < 4; i++)
	{
		EXPECT_EQ(circle[i].LocalPosition, local[i]);
		EXPECT_EQ(circle[i].WorldPosition, local[i] * 0.5f);
		EXPECT_EQ(circle[i].Thickness, 0.5f);
		EXPECT_EQ(circle[i].Fade, 0.01f);
		EXPECT_EQ(circle[i].EntityID, 8);
	}
	const LineVertex* line = reinterpret_cast<const LineVertex*>(Lines->Bytes.data());
	EXPECT_EQ(line[1].Position, glm::vec3(1, 1, 0));
	EXPECT_EQ(line[1].EntityID, 9);
}

// The limit is 80,000 vertices per batch. Four per quad, circle or triangle gives 20,000 shapes
// and 120,000 indices; two per line gives 40,000 lines and 80,000 vertices. A triangle costs as
// much as a quad because it fills a quad's four vertices in the same buffer.
TEST_F(Renderer2DBatchTest, FullBatchesFlushBeforeTheNextPrimitive)
{
	struct Case
	{
		const char* Label;
		// A plain function pointer is enough, as none of the lambdas below captures anything.
		void (*Draw)();
		uint32_t Count;        // the first draw that no longer fits
		const char* FullDraw;  // the draw of the full batch
		const char* DrawCall;
		// Borrowed from the fixture, whose Refs keep the buffers alive for the whole test.
		FakeVertexBuffer* Buffer;
		uint32_t LastSize;     // bytes of the second batch
	};
	const Case cases[] = {
		{ "quads", [] { Renderer2D::DrawQuad(glm::mat4(1.0f), glm::vec4(1.0f)); }, 20001, "DrawIndexed 120000", "DrawIndexed", Quads.Raw(), 4 * 52 },
		{ "circles", [] { Renderer2D::DrawCircle(glm::mat4(1.0f), glm::vec4(1.0f), 1.0f, 0.0f); }, 20001, "DrawIndexed 120000", "DrawIndexed", Circles.Raw(), 4 * 52 },
		{ "lines", [] { Renderer2D::DrawLine({}, {}, glm::vec4(1.0f)); }, 40001, "DrawLines 80000", "DrawLines", Lines.Raw(), 2 * 32 },
		{ "triangles", [] { Renderer2D::DrawTriangle({}, {}, {}, {}, {}, {}, nullptr, glm::vec4(1.0f)); }, 20001, "DrawIndexed 120000", "DrawIndexed", Quads.Raw(), 4 * 52 },
	};
	for (const Case& c : cases)
	{
		Commands->Calls.clear();
		Renderer2D::BeginScene(glm::mat4(1.0f));
		for (uint32_t i = 0; i < c.Count - 1; i++)
			c.Draw();
		// A batch filled exactly to its limit stays pending; only the next primitive forces it
		// out.
		EXPECT_TRUE(Commands->Calls.empty()) << c.Label;
		c.Draw();
		EXPECT_EQ(Commands->Count(c.DrawCall), 1u) << c.Label;
		// The overflowing primitive must not be part of this draw: it goes into the new batch,
		// whose upload is checked after EndScene.
		EXPECT_EQ(Commands->Calls.back(), c.FullDraw) << c.Label;
		Renderer2D::EndScene();
		EXPECT_EQ(Commands->Count(c.DrawCall), 2u) << c.Label;
		EXPECT_EQ(c.Buffer->LastSize, c.LastSize) << c.Label;
	}
}

TEST_F(Renderer2DBatchTest, TextureSlotsFillToThirtyThenFlush)
{
	// The Refs are kept because the test draws textures 5 and 30 again, and a reused slot needs
	// the same object.
	Ref<FakeTexture2D> textures[31];
	for (int i = 0; i < 31; i++)
		textures[i] = MakeTexture(i);

	Renderer2D::BeginScene(glm::mat4(1.0f));
	for (int i = 0; i < 30; i++)
		Renderer2D::DrawQuad(glm::mat4(1.0f), textures[i], 2.0f, glm::vec4(1.0f), i);
	Renderer2D::DrawQuad(glm::mat4(1.0f), textures[5], 1.0f, glm::vec4(1.0f)); // reuses slot 6
	// The index names the next free slot. Slot 0 is white and the 30 textures took 1 to 30, so it
	// stands at 31; drawing texture 5 again took no new slot.
	EXPECT_EQ(Renderer2D::GetData().TextureSlotIndex, 31u);
	EXPECT_EQ(PendingQuadVertex(4 * 5).TexIndex, 6.0f);
	EXPECT_EQ(PendingQuadVertex(4 * 5).TilingFactor, 2.0f);
	EXPECT_EQ(PendingQuadVertex(4 * 30).TexIndex, 6.0f);
	EXPECT_TRUE(Commands->Calls.empty());

	// The 31st texture finds no slot, so the batch is drawn first and the texture then lands in
	// slot 1 of the new one. The index is therefore 2 afterwards.
	Renderer2D::DrawQuad(glm::mat4(1.0f), textures[30], 1.0f, glm::vec4(1.0f));
	EXPECT_EQ(Commands->Count("DrawIndexed"), 1u);
	EXPECT_EQ(Commands->Count("BindTexture 1 "), 31u); // white and slots 1..30
	EXPECT_EQ(Commands->Count("BindTexture 1 30 T29"), 1u);
	EXPECT_EQ(Renderer2D::GetData().TextureSlotIndex, 2u);
	EXPECT_EQ(PendingQuadVertex(0).TexIndex, 1.0f);

	// A triangle uses the same rule; without a texture it is white.
	Renderer2D::DrawTriangle({ 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0 }, { 1, 0 }, { 0, 1 }, textures[30], glm::vec4(1.0f), 3);
	Renderer2D::DrawTriangle({ 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0 }, { 1, 0 }, { 0, 1 }, nullptr, glm::vec4(1.0f), 3);
	EXPECT_EQ(PendingQuadVertex(4).TexIndex, 1.0f);
	EXPECT_EQ(PendingQuadVertex(7).Position, glm::vec3(0, 1, 0)); // the fourth corner repeats the third
	EXPECT_EQ(PendingQuadVertex(7).TexCoord, glm::vec2(0, 1));
	EXPECT_EQ(PendingQuadVertex(8).TexIndex, 0.0f);
	Renderer2D::EndScene();
	// Triangles count as quads: 30 textured quads, one reusing a texture, one after the flush and
	// two triangles make 34.
	EXPECT_EQ(Renderer2D::GetStats().QuadCount, 34u);
}

TEST_F(Renderer2DBatchTest, SubTextureWithNormalMapSlots)
{
	Ref<FakeTexture2D> albedo = MakeTexture(100), normal = MakeTexture(101);
	Renderer2DData& data = Renderer2D::GetData();
	Renderer2D::BeginScene(glm::mat4(1.0f));

	// The normal map equal to the texture shares its slot.
	Renderer2D::DrawQuad(glm::mat4(1.0f), albedo, { 0.25f, 0.5f }, { 0.75f, 1.0f }, 1.0f, glm::vec4(1.0f), 1, albedo);
	// One slot serves both uses, so the next new texture gets slot 2, as the following draw shows.
	EXPECT_EQ(PendingQuadVertex(0).TexIndex, 1.0f);
	EXPECT_EQ(PendingQuadVertex(0).NormalIndex, 1.0f);
	// Corners 1 and 3 mix the two ends of the rectangle: corner 1 has the larger u with the
	// smaller v, corner 3 the reverse.
	EXPECT_EQ(PendingQuadVertex(1).TexCoord, glm::vec2(0.75f, 0.5f));
	EXPECT_EQ(PendingQuadVertex(3).TexCoord, glm::vec2(0.25f, 1.0f));

	Renderer2D::DrawQuad(glm::mat4(1.0f), albedo, { 0, 0 }, { 1, 1 }, 1.0f, glm::vec4(1.0f), 1, normal);
	EXPECT_EQ(PendingQuadVertex(4).TexIndex, 1.0f);
	EXPECT_EQ(PendingQuadVertex(4).NormalIndex, 2.0f);
	Renderer2D::DrawQuad(glm::mat4(1.0f), albedo, { 0, 0 }, { 1, 1 }, 1.0f, glm::vec4(1.0f), 1, nullptr);
	// Without a normal map the index is -1 and not 0, since 0 is a real slot, the white texture's.
	EXPECT_EQ(PendingQuadVertex(8).NormalIndex, -1.0f);

	// Fill to slot 29, so the next slot free is 30: two new slots no longer fit.
	for (int i = 0; i < 27; i++)
		Renderer2D::DrawQuad(glm::mat4(1.0f), MakeTexture(i), 1.0f, glm::vec4(1.0f));
	// The texture and its normal map hold slots 1 and 2 and the 27 others 3 to 29. Only slot 30 is
	// left, one short for the next quad.
	ASSERT_EQ(data.TextureSlotIndex, 30u);
	// Room for both textures has to be checked before either is placed. Otherwise the first would
	// take slot 30 and the flush for the second would leave the quad with an index into the old
	// batch.
	Renderer2D::DrawQuad(glm::mat4(1.0f), MakeTexture(200), { 0, 0 }, { 1, 1 }, 1.0f, glm::vec4(1.0f), 2, MakeTexture(201));
	EXPECT_EQ(Commands->Count("DrawIndexed"), 1u);
	EXPECT_EQ(PendingQuadVertex(0).TexIndex, 1.0f);
	EXPECT_EQ(PendingQuadVertex(0).NormalIndex, 2.0f);

	// A texture already in the batch whose new normal map no longer fits moves to the new batch too.
	Renderer2D::DrawQuad(glm::mat4(1.0f), albedo, 1.0f, glm::vec4(1.0f));
	for (int i = 0; i < 27; i++)
		Renderer2D::DrawQuad(glm::mat4(1.0f), MakeTexture(300 + i), 1.0f, glm::vec4(1.0f));
	// In this batch textures 200 and 201 hold slots 1 and 2, albedo slot 3 and the 27 others 4 to
	// 30, so it is full.
	ASSERT_EQ(data.TextureSlotIndex, 31u);
	// albedo has slot 3 here, but its normal map forces a flush, which empties the slots. The
	// texture has to be looked up again afterwards and gets slot 1; keeping the 3 would point at
	// nothing in the new batch.
	Renderer2D::DrawQuad(glm::mat4(1.0f), albedo, { 0, 0 }, { 1, 1 }, 1.0f, glm::vec4(1.0f), 3, normal);
	EXPECT_EQ(Commands->Count("DrawIndexed"), 2u);
	EXPECT_EQ(PendingQuadVertex(0).TexIndex, 1.0f);
	EXPECT_EQ(PendingQuadVertex(0).NormalIndex, 2.0f);
	Renderer2D::EndScene();
}

// All four sprites stay in one pending batch, so sprite n is read at vertex 4 * n and the texture
// keeps slot 1 throughout.
TEST_F(Renderer2DBatchTest, SpritesChooseTheirPath)
{
	Ref<FakeTexture2D> texture = MakeTexture(1), normal = MakeTexture(2);
	Renderer2D::BeginScene(glm::mat4(1.0f));

	SpriteComponent plain;
	plain.Color = { 1, 0, 0, 1 };
	Renderer2D::DrawSprite(glm::mat4(1.0f), plain, 4);
	EXPECT_EQ(PendingQuadVertex(0).TexIndex, 0.0f);
	EXPECT_EQ(PendingQuadVertex(0).Color, plain.Color);

	// A material whose shader did not compile falls back to the sub-texture path (UV rect, normal map).
	SpriteComponent textured;
	textured.TextureRef = texture;
	textured.NormalRef = normal;
	textured.UVRect = { 0.5f, 0.0f, 1.0f, 0.5f };
	textured.TilingFactor = 3.0f;
	textured.MaterialRef = Ref<Material>::Create();
	Renderer2D::DrawSprite(glm::mat4(1.0f), textured, 5);
	// Vertices 4 and 6 are opposite corners, so together they show the whole UV rectangle from
	// (0.5, 0) to (1, 0.5).
	EXPECT_EQ(PendingQuadVertex(4).TexIndex, 1.0f);
	EXPECT_EQ(PendingQuadVertex(4).NormalIndex, 2.0f);
	EXPECT_EQ(PendingQuadVertex(4).TexCoord, glm::vec2(0.5f, 0.0f));
	EXPECT_EQ(PendingQuadVertex(6).TexCoord, glm::vec2(1.0f, 0.5f));
	EXPECT_EQ(PendingQuadVertex(4).TilingFactor, 3.0f);
	EXPECT_EQ(PendingQuadVertex(4).EntityID, 5);

	// Without a pipeline for the material the custom path falls back to the plain texture quad:
	// whole texture, no normal map; without a material at all, to the colour quad.
	Renderer2D::DrawSpriteCustomMaterial(glm::mat4(1.0f), textured, 6);
	EXPECT_EQ(PendingQuadVertex(8).TexIndex, 1.0f);
	EXPECT_EQ(PendingQuadVertex(8).TexCoord, glm::vec2(0.0f, 0.0f));
	EXPECT_EQ(PendingQuadVertex(10).TexCoord, glm::vec2(1.0f, 1.0f));
	EXPECT_EQ(PendingQuadVertex(8).NormalIndex, -1.0f);
	EXPECT_EQ(PendingQuadVertex(8).TilingFactor, 3.0f);
	Renderer2D::DrawSpriteCustomMaterial(glm::mat4(1.0f), plain, 7);
	EXPECT_EQ(PendingQuadVertex(12).TexIndex, 0.0f);
	EXPECT_EQ(PendingQuadVertex(12).EntityID, 7);
	Renderer2D::EndScene();
	// A material that gives no pipeline must leave no entry behind in the cache of custom
	// pipelines.
	EXPECT_TRUE(Renderer2D::GetData().CustomPipelines.empty());
	EXPECT_EQ(Renderer2D::GetStats().QuadCount, 4u);
}

TEST_F(Renderer2DBatchTest, CameraBuffersRingPerFrame)
{
	Renderer::BeginFrame(); // the scenes of the earlier tests were in this frame
	const uint32_t frame = Renderer::GetCurrentFrameIndex();
	// A matrix unlike those of the later scenes, so that a later write into the first scene's
	// buffer would be noticed.
	const glm::mat4 first = glm::ortho(0.0f, 2.0f, 0.0f, 2.0f);
	// The flag is uploaded together with the camera by BeginScene, so it has to be set before the
	// scene starts.
	Renderer2D::SetScreenSpace(true);
	Renderer2D::BeginScene(first);
	EXPECT_EQ(Renderer2D::GetData().CameraBufferIndex, 0u);
	EXPECT_EQ(std::memcmp(CameraBuffers[0]->Bytes.data(), &first, 64), 0);
	uint32_t screenSpace = 0;
	std::memcpy(&screenSpace, CameraBuffers[0]->Bytes.data() + 64, 4);
	EXPECT_EQ(screenSpace, 1u);
	Renderer2D::SetScreenSpace(false);

	// Each scene of a frame needs its own buffers, because the recorded draws of the earlier
	// scenes still refer to theirs. The light buffer moves on in step with the camera buffer.
	Renderer2D::BeginScene(glm::mat4(2.0f));
	EXPECT_EQ(Renderer2D::GetData().CameraBufferIndex, 1u);
	EXPECT_EQ(Renderer2D::GetData().CurrentCameraBuffer, Ref<UniformBuffer>(CameraBuffers[1]));
	EXPECT_EQ(Renderer2D::GetData().CurrentLightBuffer, Ref<UniformBuffer>(LightBuffers[1]));
	for (int i = 2; i < 33; i++)
		Renderer2D::BeginScene(glm::mat4(1.0f));
	// The 33rd scene of the frame gets a buffer of its own: the first scene's camera is kept.
	EXPECT_EQ(Renderer2D::GetData().CameraBufferIndex, 32u);
	// The list grows instead of wrapping round. Going back to index 0 would replace the camera of
	// the first scene, which the comparison below rules out.
	EXPECT_EQ(Renderer2D::GetData().CameraUniformBuffers.size(), 33u);
	EXPECT_EQ(std::memcmp(CameraBuffers[0]->Bytes.data(), &first, 64), 0);

	Renderer::BeginFrame();
	// Checks that BeginFrame really moved to another frame, without which the restart of the count
	// below would prove little.
	ASSERT_NE(Renderer::GetCurrentFrameIndex(), frame);
	Renderer2D::BeginScene(glm::mat4(1.0f));
	Renderer2D::BeginScene(glm::mat4(1.0f));
	Renderer2D::BeginScene(glm::mat4(1.0f));
	Renderer::BeginFrame();
	Renderer2D::BeginScene(glm::mat4(1.0f));
	// The previous frame used three scenes; a new frame starts again at 0 and does not go on with
	// 3.
	EXPECT_EQ(Renderer2D::GetData().CameraBufferIndex, 0u);
}

TEST_F(Renderer2DBatchTest, ClipSpaceCorrectionRemapsDepthOnVulkanAndDirect3D12Only)
{
	// The two points lie on the near plane (z = -0.1) and the far plane (z = -100), where OpenGL's
	// convention puts the depth at -1 and 1 after the division by w.
	const glm::mat4 projection = glm::perspective(1.0f, 1.5f, 0.1f, 100.0f);
	const glm::vec4 nearPoint = projection * glm::vec4(0.3f, -0.2f, -0.1f, 1.0f);
	const glm::vec4 farPoint = projection * glm::vec4(0.3f, -0.2f, -100.0f, 1.0f);
	for (RendererAPIType api : { RendererAPIType::None, RendererAPIType::OpenGL, RendererAPIType::Vulkan, RendererAPIType::DirectX12 })
	{
		Testing::ScopedRendererAPI scoped(api);
		const glm::mat4 corrected = ClipSpaceCorrection(projection);
		// These two APIs expect depth from 0 to 1, so -1 has to become 0 while 1 stays. Only z may
		// change: x, y and w are compared with the uncorrected values.
		const bool remaps = api == RendererAPIType::Vulkan || api == RendererAPIType::DirectX12;
		const glm::vec4 n = corrected * glm::vec4(0.3f, -0.2f, -0.1f, 1.0f);
		const glm::vec4 f = corrected * glm::vec4(0.3f, -0.2f, -100.0f, 1.0f);
		EXPECT_FLOAT_EQ(n.x, nearPoint.x);
		EXPECT_FLOAT_EQ(n.y, nearPoint.y);
		EXPECT_NEAR(n.z / n.w, remaps ? 0.0f : -1.0f, 1e-4f) << static_cast<int>(api);
		EXPECT_NEAR(f.z / f.w, 1.0f, 1e-3f) << static_cast<int>(api);
		EXPECT_FLOAT_EQ(f.w, farPoint.w);
		// BeginScene applies the correction itself. Callers pass the projection uncorrected, as
		// correcting it beforehand would remap the depth twice.
		Renderer2D::BeginScene(projection);
		EXPECT_EQ(Renderer2D::GetData().CameraBuffer.ViewProjection, corrected);
	}
}

TEST_F(Renderer2DBatchTest, StateSettersFlushOnlyOnChange)
{
	Renderer2D::BeginScene(glm::mat4(1.0f));
	EXPECT_EQ(Renderer2D::GetData().QuadBlendMode, 1u);
	Renderer2D::DrawQuad(glm::mat4(1.0f), glm::vec4(1.0f));
	Renderer2D::SetQuadBlendMode(0);
	Renderer2D::SetQuadBlendMode(3);
	EXPECT_TRUE(Commands->Calls.empty()) << "0 and 3 are normal blending";
	// The waiting quad was drawn under normal blending, so it has to go out with that pipeline
	// before the new mode takes effect.
	Renderer2D::SetQuadBlendMode(2);
	EXPECT_EQ(Commands->Count("BindPipeline Renderer2D-Quad"), 1u);
	Renderer2D::DrawQuad(glm::mat4(1.0f), glm::vec4(1.0f));
	// The quad queued above is still drawn with the depth pipeline: a batch takes the depth
	// setting in force when it is flushed, which here happens at the change of blend mode.
	Renderer2D::SetDepthTest(true);
	Renderer2D::SetQuadBlendMode(0);
	EXPECT_EQ(Commands->Count("BindPipeline Renderer2D-Quad-Additive-Depth"), 1u);
	Renderer2D::DrawQuad(glm::mat4(1.0f), glm::vec4(1.0f));
	Renderer2D::DrawLine({}, {}, glm::vec4(1.0f));
	Renderer2D::EndScene();
	EXPECT_EQ(Commands->Count("BindPipeline Renderer2D-Quad-Depth"), 1u);
	EXPECT_EQ(Commands->Count("BindPipeline Renderer2D-Line-Depth"), 1u);
	Renderer2D::SetDepthTest(false);

	// A new scene is back to normal blending with no scissor call until a clip is set.
	Renderer2D::BeginScene(glm::mat4(1.0f));
	Renderer2D::SetQuadBlendMode(2);
	Commands->Calls.clear();
	Renderer2D::BeginScene(glm::mat4(1.0f));
	Renderer2D::DrawQuad(glm::mat4(1.0f), glm::vec4(1.0f));
	Renderer2D::ClearClipRect(); // no clip: nothing happens
	EXPECT_TRUE(Commands->Calls.empty());
	// The first call flushes the waiting quad, which was drawn without a clip. The second names
	// the same rectangle and must do nothing.
	Renderer2D::SetClipRect(1, 2, 30, 40);
	Renderer2D::SetClipRect(1, 2, 30, 40);
	EXPECT_EQ(Commands->Count("DrawIndexed"), 1u);
	// Setting a clip records no scissor command by itself; that waits until the next flush, so a
	// clip under which nothing is drawn costs nothing.
	EXPECT_EQ(Commands->Count("SetScissor"), 0u);
	EXPECT_EQ(Commands->Calls[0], "BindPipeline Renderer2D-Quad");
	Renderer2D::DrawQuad(glm::mat4(1.0f), glm::vec4(1.0f));
	// The quad belongs to the clip being removed, so it is flushed first, and that flush is what
	// records the scissor.
	Renderer2D::ClearClipRect();
	EXPECT_EQ(Commands->Count("SetScissor 1 2 30 40"), 1u);
	EXPECT_EQ(Commands->Count("DrawIndexed"), 2u);
	Renderer2D::EndScene(); // nothing pending, but the scissor is still dirty
	// Without this reset the last clip would still apply to whatever is recorded after the scene.
	EXPECT_EQ(Commands->Calls.back(), "ResetScissor");
}

TEST_F(Renderer2DBatchTest, LightsAreUploadedAtMostThirtyTwo)
{
	// Starts the buffer count again, so that the two scenes of this test use light buffers 0 and
	// 1.
	Renderer::BeginFrame();
	Renderer2D::BeginScene(glm::mat4(1.0f));
	// Eight more than fit. Each has its index as its x position, so the block shows which ones
	// were kept.
	std::vector<Light2DData> lights(40);
	for (size_t i = 0; i < lights.size(); i++)
	{
		lights[i].Position = { float(i), 2.0f };
		lights[i].Radius = 3.0f;
		lights[i].LightType = 2;
		lights[i].Color = { 1.0f, 0.5f, 0.25f };
		lights[i].Intensity = 2.0f;
		lights[i].Direction = { 0.0f, 1.0f };
		lights[i].CosInner = 0.9f;
		lights[i].CosOuter = 0.8f;
		lights[i].ZDistance = 1.5f;
	}
	Renderer2D::SetLights(lights);
	// SetLights uploads at once, so the block can be read without a draw or the end of the scene.
	const Light2DBufferData* block = reinterpret_cast<const Light2DBufferData*>(LightBuffers[0]->Bytes.data());
	EXPECT_EQ(block->LightCount, 32u);
	EXPECT_EQ(block->Padding[0], 0u);
	// The first 32 are kept in order, so the last entry is light 31. The surplus is dropped and
	// must not be written past the end of the block.
	const Light2DUniform& last = block->Lights[31];
	EXPECT_EQ(last.Position, glm::vec2(31.0f, 2.0f));
	EXPECT_EQ(last.Radius, 3.0f);
	EXPECT_EQ(last.Type, 2);
	// The block has no field for intensity; it is multiplied into the colour: (1, 0.5, 0.25) times
	// 2 gives (2, 1, 0.5).
	EXPECT_EQ(last.Color, glm::vec3(2.0f, 1.0f, 0.5f));
	EXPECT_EQ(last.ZDistance, 1.5f);
	EXPECT_EQ(last.Direction, glm::vec2(0.0f, 1.0f));
	EXPECT_EQ(last.CosInner, 0.9f);
	EXPECT_EQ(last.CosOuter, 0.8f);

	// The next scene starts without lights.
	Renderer2D::BeginScene(glm::mat4(1.0f));
	EXPECT_EQ(Renderer2D::GetData().CurrentLightBuffer, Ref<UniformBuffer>(LightBuffers[1]));
	// The zero count has to be written by BeginScene, because a buffer used in an earlier frame
	// would otherwise still hold that frame's lights.
	EXPECT_EQ(reinterpret_cast<const Light2DBufferData*>(LightBuffers[1]->Bytes.data())->LightCount, 0u);
}

// A batch drawn while the scene's light block holds no light takes the unlit variant of its
// pipeline; one light brings the lit pipeline back, and so does an unlit shader that failed.
TEST_F(Renderer2DBatchTest, QuadsWithoutLightsUseTheUnlitPipelines)
{
	Renderer2DData& data = Renderer2D::GetData();
	data.QuadUnlitPipeline = Named("Unlit");
	data.QuadUnlitDepthPipeline = Named("Unlit-Depth");
	data.QuadUnlitAdditivePipeline = Named("Unlit-Additive");
	data.QuadUnlitAdditiveDepthPipeline = Named("Unlit-Additive-Depth");
	// The columns are textures, blend mode, depth, lights and the expected bind. Mode 1 is normal
	// and 2 additive.
	ExpectPipelines({
		{ 0, 1, false, 0, "BindPipeline Unlit" },
		{ 0, 1, true, 0, "BindPipeline Unlit-Depth" },
		{ 0, 2, false, 0, "BindPipeline Unlit-Additive" },
		{ 0, 2, true, 0, "BindPipeline Unlit-Additive-Depth" },
		{ 0, 1, false, 1, "BindPipeline Renderer2D-Quad" },
		{ 0, 2, true, 1, "BindPipeline Renderer2D-Quad-Additive-Depth" },
	});

	// Only the plain unlit pipeline is taken away, so the batch has to fall back to the lit one of
	// the same blend and depth mode.
	data.QuadUnlitPipeline = nullptr;
	Commands->Calls.clear();
	Renderer2D::BeginScene(glm::mat4(1.0f));
	Renderer2D::DrawQuad(glm::mat4(1.0f), glm::vec4(1.0f));
	Renderer2D::EndScene();
	EXPECT_EQ(std::count(Commands->Calls.begin(), Commands->Calls.end(), "BindPipeline Renderer2D-Quad"), 1);
}

// An unlit batch whose textures take no slot above 3 takes the shader made for that many slots,
// in the blend and depth mode of the batch; a fourth texture, a light, or a variant that could not
// be made brings back the general pipelines.
TEST_F(Renderer2DBatchTest, UnlitBatchesOfFewTexturesUseTheShaderForTheirSlotCount)
{
	Renderer2DData& data = Renderer2D::GetData();
	data.QuadUnlitPipeline = Named("Unlit");
	data.QuadUnlitAdditiveDepthPipeline = Named("Unlit-Additive-Depth");
	for (uint32_t slots = 0; slots < Renderer2DData::QuadSlotVariantCount; slots++)
	{
		auto& variant = data.QuadUnlitSlotVariants[slots];
		const std::string name = "Slots" + std::to_string(slots);
		// Marks the variant as already attempted, so that a null pipeline in it stands for a
		// failed attempt and not for one still to be made.
		variant.Tried = true;
		variant.Plain = Named(name.c_str());
		// Only the two modes that the cases below use get a pipeline.
		variant.AdditiveDepth = Named((name + "-Additive-Depth").c_str());
	}
	data.QuadUnlitSlotVariants[2].Plain = nullptr; // as when its shader did not compile
	// The texture count equals the highest slot used, as white has slot 0: three textures reach
	// slot 3 and still have a variant, four do not. Two textures would use the variant removed
	// above and so get the general pipeline.
	ExpectPipelines({
		{ 0, 1, false, 0, "BindPipeline Slots0" },
		{ 1, 1, false, 0, "BindPipeline Slots1" },
		{ 3, 1, false, 0, "BindPipeline Slots3" },
		{ 3, 2, true, 0, "BindPipeline Slots3-Additive-Depth" },
		{ 2, 1, false, 0, "BindPipeline Unlit" },
		{ 4, 1, false, 0, "BindPipeline Unlit" },
		{ 4, 2, true, 0, "BindPipeline Unlit-Additive-Depth" },
		{ 1, 1, false, 1, "BindPipeline Renderer2D-Quad" },
	});
}

TEST_F(Renderer2DBatchTest, DebugLinesDrawIntoTheLineBatchWithoutAnEntity)
{
	// The list of debug lines is global, so it is emptied before the test to drop foreign lines
	// and again after it so that none reach the next test.
	DebugDraw::Clear();
	DebugDraw::DrawLine({ 1, 2, 3 }, { 4, 5, 6 }, { 0, 1, 0, 1 }, 1.0f);
	Renderer2D::BeginScene(glm::mat4(1.0f));
	// This only queues the lines with Renderer2D, so it has to run between BeginScene and
	// EndScene.
	DebugDraw::Render();
	Renderer2D::EndScene();
	DebugDraw::Clear();
	ASSERT_EQ(Lines->LastSize, 2u * sizeof(LineVertex));
	const LineVertex* line = reinterpret_cast<const LineVertex*>(Lines->Bytes.data());
	EXPECT_EQ(line[0].Position, glm::vec3(1, 2, 3));
	EXPECT_EQ(line[1].Position, glm::vec3(4, 5, 6));
	EXPECT_EQ(line[1].Color, glm::vec4(0, 1, 0, 1));
	EXPECT_EQ(line[0].EntityID, -1);
	EXPECT_EQ(line[1].EntityID, -1);
}

TEST_F(Renderer2DBatchTest, ParticleSystemsDrawTheirPoolsAndSubEmittersInTheirBlendMode)
{
	Ref<Scene> scene = Ref<Scene>::Create();
	auto makeAsset = [](int32_t blend, bool trails) {
		Ref<ParticleAsset> asset = Ref<ParticleAsset>::Create();
		asset->ColorOverLifetime = false;
		asset->Blend = blend;
		asset->Trails = trails;
		return asset;
	};
	// Makes a pool with one dead particle more than asked for, so a loop that ignores Alive would
	// draw too many quads. A trail of n points has n - 1 segments.
	auto particles = [](size_t live, int32_t trailCount) {
		std::vector<Particle> pool(live + 1);
		for (size_t i = 0; i < live; i++)
		{
			pool[i].Alive = true;
			pool[i].Lifetime = 1.0f;
			pool[i].Size = 1.0f;
			pool[i].TrailCount = trailCount;
			for (int32_t k = 0; k < trailCount; k++)
				pool[i].Trail[size_t(k)] = glm::vec3(0.0f, float(k), 0.0f);
		}
		return pool; // the last one is dead
	};

	Entity fire = scene->CreateEntity("Fire");
	auto& system = fire.AddComponent<ParticleSystemComponent>();
	system.LoadedAsset = makeAsset(2, true);
	system.Particles = particles(3, 4);
	ParticleSubEmitter sparks;
	sparks.CachedEffect = makeAsset(1, false);
	// Emitters and pools are matched by position. The second emitter has no effect, so its five
	// live particles must not be drawn.
	system.LoadedAsset->SubEmitters = { sparks, ParticleSubEmitter{} };
	system.SubEmitterParticles = { particles(2, 0), particles(5, 0) }; // the second effect never loaded

	Entity gpu = scene->CreateEntity("Gpu");
	auto& gpuSystem = gpu.AddComponent<ParticleSystemComponent>();
	gpuSystem.LoadedAsset = makeAsset(1, false);
	// This system and the disabled one below have live particles too. Neither may add to the quad
	// count: the first is not drawn from its CPU pool, the second not at all.
	gpuSystem.LoadedAsset->GpuSimulate = true;
	gpuSystem.Particles = particles(4, 0);
	Entity off = scene->CreateEntity("Off");
	auto& disabled = off.AddComponent<ParticleSystemComponent>();
	disabled.LoadedAsset = makeAsset(1, false);
	disabled.Particles = particles(4, 0);
	disabled.Enabled = false;

	Renderer2D::BeginScene(glm::mat4(1.0f));
	SceneRenderer::RenderParticleSystems(*scene, glm::vec3(1, 0, 0), glm::vec3(0, 1, 0));
	// Checked before EndScene, because the mode has to be restored by the particle code itself;
	// quads drawn later in the same scene would otherwise be additive.
	EXPECT_EQ(Renderer2D::GetData().QuadBlendMode, 1u) << "normal blending again after the effect";
	Renderer2D::EndScene();
	// 3 particles with 3 trail segments each, then the 2 sparks.
	EXPECT_EQ(Renderer2D::GetStats().QuadCount, 3u * 4u + 2u);
	EXPECT_EQ(Commands->Count("BindPipeline Renderer2D-Quad-Additive"), 1u);
	EXPECT_EQ(Commands->Count("BindPipeline Renderer2D-Quad"), 2u) << "the additive batch, then the normal one";
}

TEST_F(Renderer2DBatchTest, TilemapCellsDrawTheirTileFrameWithItsRegionAndTint)
{
	Testing::HeadlessProject project;
	// The number is the handle under which the project finds the asset; tile and map below refer
	// to each other's data only through these handles.
	Ref<FakeTexture2D> atlas = project.Add<FakeTexture2D>(20, MakeTexture(0));
	Ref<TileAsset> grass = project.Add<TileAsset>(21);
	grass->Texture = 20;
	grass->UVRect = { 0.25f, 0.5f, 0.5f, 0.75f };
	grass->Color = { 1.0f, 0.5f, 1.0f, 1.0f };
	Ref<TileAsset> bare = project.Add<TileAsset>(22); // no texture: its cells draw nothing
	Ref<TilemapAsset> map = Ref<TilemapAsset>::Create();
	// Of the four cells two can be drawn. Handle 22 is the tile without a texture, and 404 belongs
	// to no asset, so that cell has to be skipped.
	map->Cells = { { TilemapCellKey(0, 0), 21 }, { TilemapCellKey(3, 0), 21 }, { TilemapCellKey(1, 0), 22 }, { TilemapCellKey(2, 0), 404 } };

	Ref<Scene> scene = Ref<Scene>::Create();
	Entity entity = scene->CreateEntity("Ground");
	entity.GetComponent<TransformComponent>().Translation = { 10.0f, 0.0f, 0.0f };
	entity.AddComponent<GridComponent>().CellSize = { 2.0f, 1.0f };
	auto& tilemap = entity.AddComponent<TilemapComponent>();
	tilemap.TilemapRef = map;
	tilemap.TintColor = { 0.5f, 1.0f, 1.0f, 1.0f };

	Renderer2D::BeginScene(glm::mat4(1.0f));
	SceneRenderer::DrawTilemap(*scene, entity.GetHandle());
	// Read before EndScene, while the quads are still pending. Six indices make one quad.
	ASSERT_EQ(Renderer2D::GetData().QuadIndexCount, 2u * 6u) << "only the two grass cells";
	EXPECT_EQ(grass->CachedTexture, atlas) << "the tile keeps the texture it loaded";
	std::vector<glm::vec3> centres;
	for (size_t q = 0; q < 2; q++)
	{
		// The mean of the four corners gives the cell's centre whatever corner comes first.
		glm::vec3 centre(0.0f);
		for (size_t v = 0; v < 4; v++)
			centre += PendingQuadVertex(q * 4 + v).Position / 4.0f;
		centres.push_back(centre);
		EXPECT_EQ(PendingQuadVertex(q * 4).Color, glm::vec4(0.5f, 0.5f, 1.0f, 1.0f)) << "tint times tile colour";
		EXPECT_EQ(PendingQuadVertex(q * 4).TexCoord, glm::vec2(0.25f, 0.5f));
		EXPECT_EQ(PendingQuadVertex(q * 4 + 2).TexCoord, glm::vec2(0.5f, 0.75f));
		EXPECT_EQ(PendingQuadVertex(q * 4).EntityID, int(entity.GetHandle()));
	}
	// Sorted by x so that the check does not depend on the order in which the cells are visited.
	std::sort(centres.begin(), centres.end(), [](const glm::vec3& a, const glm::vec3& b) { return a.x < b.x; });
	// A centre is the translation plus (cell + 0.5) times the cell size: 10 + 0.5 * 2 = 11 for
	// column 0 and 10 + 3.5 * 2 = 17 for column 3, with y at 0.5 * 1.
	EXPECT_EQ(centres[0], glm::vec3(11.0f, 0.5f, 0.0f));
	EXPECT_EQ(centres[1], glm::vec3(17.0f, 0.5f, 0.0f));
	Renderer2D::EndScene();
}
