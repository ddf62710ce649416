// Submitting 100,000 textured quads a frame (16 textures, each quad with its own transform)
// through Renderer2D, against writing the same vertex bytes into a plain array, timed
// alternately in one run. The device side is replaced by objects that do nothing, so the figure
// is the renderer's own CPU work: transforms, slot look-ups, batching and flushes.
#include "MedianRatio.h"
#include "SubmitTiming.h"
#include "support/FakeDevice.h"

#include "Core/Log.h"
#include "Renderer2D/Renderer2D.h"
#include "Renderer2D/Renderer2DData.h"
#include "Renderer/RendererAPI.h"

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace Zelvane;

namespace {
	constexpr uint32_t Quads = 100000;
	constexpr uint32_t TextureCount = 16;
	constexpr double Limit = 3.0;

	struct Frame
	{
		std::vector<glm::mat4> Transforms;
		std::vector<uint32_t> TextureOf;
		std::vector<glm::vec4> Colors;
		std::vector<Ref<Texture2D>> Textures;
		std::unique_ptr<QuadVertex[]> Expected = std::make_unique<QuadVertex[]>(Quads * 4);
		std::unique_ptr<QuadVertex[]> Plain = std::make_unique<QuadVertex[]>(Quads * 4);
		Ref<Testing::FakeCommandBuffer> Commands = Ref<Testing::FakeCommandBuffer>::Create(false);

		Frame()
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

		// The reference: the bytes of every vertex, already worked out, stored into an array.
		void WritePlain()
		{
			QuadVertex* out = Plain.get();
			const QuadVertex* in = Expected.get();
			for (uint32_t i = 0; i < Quads * 4; i++)
				out[i] = in[i];
			benchmark::ClobberMemory();
		}
	};

	Frame* s_Frame = nullptr;

	void BM_SubmitOverPlainArray(benchmark::State& state)
	{
		Bench::TimeAlternately(state, [] { s_Frame->Commands->Draws = 0; s_Frame->Submit(); }, [] { s_Frame->WritePlain(); });
		state.counters["DrawCalls"] = s_Frame->Commands->Draws;
	}
	BENCHMARK(BM_SubmitOverPlainArray)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(7)->ReportAggregatesOnly(false);
}

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	Log::Init();
	CurrentRendererAPI = RendererAPIType::None;
	Renderer2D::Init();

	Frame frame;
	s_Frame = &frame;
	Renderer2DData& data = Renderer2D::GetData();
	data.CommandBuffer = frame.Commands;
	Ref<Bench::CapturingVertexBuffer> quads = Ref<Bench::CapturingVertexBuffer>::Create();
	data.QuadVertexBuffer = quads;
	data.WhiteTexture = Ref<Testing::FakeTexture2D>::Create("White");
	data.TextureSlots[0] = data.WhiteTexture;
	for (auto& buffer : data.CameraUniformBuffers)
		buffer = Ref<Testing::FakeUniformBuffer>::Create(80);
	for (auto& buffer : data.LightUniformBuffers)
		buffer = Ref<Testing::FakeUniformBuffer>::Create(1552);

	// One frame to capture the bytes that the reference writes.
	quads->Target = reinterpret_cast<uint8_t*>(frame.Expected.get());
	quads->Capacity = Quads * 4 * sizeof(QuadVertex);
	frame.Submit();
	quads->Target = nullptr;

	Bench::CounterReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	Renderer2D::Shutdown();

	if (!reporter.Counters.count("SubmitOverPlain"))
		return 0; // filtered out
	const uint32_t batches = (Quads + Renderer2D::MaxQuads - 1) / Renderer2D::MaxQuads;
	const uint32_t drawCalls = uint32_t(reporter.MedianOf("DrawCalls"));
	std::printf("draw calls per frame: %u (%u batches of up to %u quads, %u texture-slot flushes)\n", drawCalls, batches,
		Renderer2D::MaxQuads, drawCalls - batches);
	const double ratio = reporter.MedianOf("SubmitOverPlain");
	std::printf("ratio submit-100k-textured-quads: %.2fx (limit %gx) %s\n", ratio, Limit, Bench::Verdict(ratio, Limit));
	return ratio <= Limit ? 0 : 1;
}
