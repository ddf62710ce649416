// Submitting textured quads (16 textures, each quad with its own transform) through Renderer2D,
// against plain code that works out the same vertex bytes from the same transforms, textures and
// colours into an array, timed alternately in one run at several counts ("--sizes=1000,100000").
// The device side is replaced by objects that do nothing, so the figure is the renderer's own CPU
// work: slot look-ups, batching and flushes beyond the vertices themselves.
#include "MedianRatio.h"
#include "SubmitTiming.h"
#include "support/FakeDevice.h"

#include "Core/Log.h"
#include "Renderer2D/Renderer2D.h"
#include "Renderer2D/Renderer2DData.h"
#include "Renderer/RendererAPI.h"

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Zelvane;

namespace {
	constexpr uint32_t TextureCount = 16;
	constexpr uint32_t LastSlot = Renderer2D::MaxTextureSlots - 2; // slot 0 holds the white texture
	constexpr double Limit = 3.0;
	constexpr double GrowthLimit = 1.5;

	struct Frame
	{
		explicit Frame(uint32_t quads) : Quads(quads), Expected(std::make_unique<QuadVertex[]>(quads * 4)), Plain(std::make_unique<QuadVertex[]>(quads * 4))
		{
			std::mt19937 random(7);
			std::uniform_real_distribution<float> position(-100.0f, 100.0f), angle(0.0f, 6.28f), scale(0.5f, 4.0f);
			std::uniform_int_distribution<uint32_t> texture(0, TextureCount - 1);
			for (uint32_t i = 0; i < TextureCount; i++)
				Textures.push_back(Ref<Testing::FakeTexture2D>::Create("T" + std::to_string(i)));
			for (uint32_t i = 0; i < Quads; i++)
			{
				Transforms.push_back(glm::translate(glm::mat4(1.0f), { position(random), position(random), 0.0f }) *
					glm::rotate(glm::mat4(1.0f), angle(random), { 0, 0, 1 }) * glm::scale(glm::mat4(1.0f), { scale(random), scale(random), 1.0f }));
				TextureOf.push_back(texture(random));
				Colors.push_back({ 1.0f, 1.0f, 1.0f, float(i % 255) / 255.0f });
			}
		}

		void Submit()
		{
			Renderer2D::BeginScene(glm::mat4(1.0f));
			for (uint32_t i = 0; i < Quads; i++)
				Renderer2D::DrawQuad(Transforms[i], Textures[TextureOf[i]], 1.0f, Colors[i], int(i));
			Renderer2D::EndScene();
		}

		// The reference: the same vertices from the same inputs, with a plain slot table that starts
		// again where a batch would end.
		void WritePlain()
		{
			static constexpr glm::vec2 Corners[4] = { { -0.5f, -0.5f }, { 0.5f, -0.5f }, { 0.5f, 0.5f }, { -0.5f, 0.5f } };
			static constexpr glm::vec2 TexCoords[4] = { { 0.0f, 0.0f }, { 1.0f, 0.0f }, { 1.0f, 1.0f }, { 0.0f, 1.0f } };
			const Texture2D* slots[LastSlot + 1] = {};
			uint32_t used = 1, batched = 0;
			QuadVertex* out = Plain.get();
			for (uint32_t i = 0; i < Quads; i++, batched++)
			{
				if (batched == Renderer2D::MaxQuads)
					used = 1, batched = 0;
				const Texture2D* texture = Textures[TextureOf[i]].Raw();
				uint32_t slot = 1;
				while (slot < used && slots[slot] != texture)
					slot++;
				if (slot == used)
				{
					if (used > LastSlot)
						used = slot = 1, batched = 0;
					slots[used++] = texture;
				}
				const glm::vec3 x(Transforms[i][0]), y(Transforms[i][1]), origin(Transforms[i][3]);
				const glm::vec4 color = Colors[i];
				for (int c = 0; c < 4; c++, out++)
					*out = { x * Corners[c].x + y * Corners[c].y + origin, color, TexCoords[c], float(slot), 1.0f, int(i), -1.0f };
			}
			benchmark::ClobberMemory();
		}

		uint32_t Quads;
		std::vector<glm::mat4> Transforms;
		std::vector<uint32_t> TextureOf;
		std::vector<glm::vec4> Colors;
		std::vector<Ref<Texture2D>> Textures;
		std::unique_ptr<QuadVertex[]> Expected; // what the renderer uploaded in one frame
		std::unique_ptr<QuadVertex[]> Plain;
	};

	std::unique_ptr<Frame> s_Frame;
	Ref<Testing::FakeCommandBuffer> s_Commands;
	Ref<Bench::CapturingVertexBuffer> s_Uploads;
	bool s_SameBytes = true;

	// A frame of the given size, and the bytes the renderer uploads for it, which the reference
	// must write too.
	Frame& FrameOf(uint32_t quads)
	{
		if (!s_Frame || s_Frame->Quads != quads)
		{
			s_Frame = std::make_unique<Frame>(quads);
			s_Uploads->Target = reinterpret_cast<uint8_t*>(s_Frame->Expected.get());
			s_Uploads->Capacity = size_t(quads) * 4 * sizeof(QuadVertex);
			s_Uploads->Offset = 0;
			s_Frame->Submit();
			s_Uploads->Target = nullptr;
			s_Frame->WritePlain();
			s_SameBytes &= s_Uploads->Offset == s_Uploads->Capacity &&
				std::memcmp(s_Frame->Plain.get(), s_Frame->Expected.get(), s_Uploads->Capacity) == 0;
		}
		return *s_Frame;
	}

	std::string Counter(const char* what, long quads) { return std::string(what) + "/" + std::to_string(quads); }

	void SubmitOverPlainArray(benchmark::State& state, long quads)
	{
		Frame& frame = FrameOf(uint32_t(quads));
		Bench::TimeAlternatelyAs(state, Counter("SubmitOverPlain", quads), [&] { s_Commands->Draws = 0; frame.Submit(); }, [&] { frame.WritePlain(); });
		state.counters[Counter("DrawCalls", quads)] = s_Commands->Draws;
	}
}

int main(int argc, char** argv)
{
	const std::vector<long> sizes = Bench::TakeSizes(argc, argv, { 1000, 10000, 100000 });
	for (long size : sizes)
		benchmark::RegisterBenchmark(Counter("BM_SubmitOverPlainArray", size).c_str(), SubmitOverPlainArray, size)
			->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(7)->ReportAggregatesOnly(false);
	benchmark::Initialize(&argc, argv);
	Log::Init();
	CurrentRendererAPI = RendererAPIType::None;
	Renderer2D::Init();

	Renderer2DData& data = Renderer2D::GetData();
	s_Commands = Ref<Testing::FakeCommandBuffer>::Create(false);
	data.CommandBuffer = s_Commands;
	s_Uploads = Ref<Bench::CapturingVertexBuffer>::Create();
	data.QuadVertexBuffer = s_Uploads;
	data.WhiteTexture = Ref<Testing::FakeTexture2D>::Create("White");
	data.TextureSlots[0] = data.WhiteTexture;
	for (auto& buffer : data.CameraUniformBuffers)
		buffer = Ref<Testing::FakeUniformBuffer>::Create(80);
	for (auto& buffer : data.LightUniformBuffers)
		buffer = Ref<Testing::FakeUniformBuffer>::Create(1552);

	Bench::CounterReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	s_Frame.reset();
	Renderer2D::Shutdown();

	Bench::Figures figures;
	std::vector<long> measured;
	for (long size : sizes)
	{
		const std::string name = "submit-textured-quads-over-plain-vertices-" + std::to_string(size);
		if (!reporter.Counters.count(Counter("SubmitOverPlain", size)))
			continue; // filtered out
		const uint32_t batches = uint32_t((size + Renderer2D::MaxQuads - 1) / Renderer2D::MaxQuads);
		const uint32_t drawCalls = uint32_t(reporter.MedianOf(Counter("DrawCalls", size)));
		std::printf("draw calls per frame at %ld quads: %u (%u batches of up to %u quads, %u texture-slot flushes)\n", size, drawCalls, batches,
			Renderer2D::MaxQuads, drawCalls - batches);
		if (!s_SameBytes)
			figures.Missing(name, Limit);
		else
			figures.Add(name, reporter.MedianOf(Counter("SubmitOverPlain", size)), Limit);
		measured.push_back(size);
	}
	if (measured.size() > 1 && s_SameBytes)
	{
		// Each ratio is the renderer over the plain writer at one size, so their change is the
		// renderer's growth over the plain writer's.
		const double growth = reporter.MedianOf(Counter("SubmitOverPlain", measured.back())) / reporter.MedianOf(Counter("SubmitOverPlain", measured.front()));
		figures.Add("submit-textured-quads-growth-over-plain-vertices-growth", growth, GrowthLimit);
	}
	if (!s_SameBytes)
		std::fprintf(stderr, "the plain writer's vertices are not the bytes the renderer uploaded\n");
	return figures.ExitCode();
}
