// Text: laying out and submitting 10,000 glyphs a frame through Renderer2D::DrawString (wrapped
// lines, kerning, the batch's transforms), against writing the same vertex bytes into a plain
// array, timed alternately in one run; and the distance-field atlas of DejaVu Sans made on 8
// threads beside the same work on one. The device side is replaced by objects that do nothing.
#include "MedianRatio.h"
#include "SubmitTiming.h"
#include "support/FakeDevice.h"

#include "Core/Log.h"
#include "Core/ThreadPool.h"
#include "Content/Font.h"
#include "Content/FontAtlas.h"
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
#include <optional>
#include <vector>

using namespace Zelvane;

namespace {
	constexpr uint32_t Glyphs = 10000;
	constexpr double Limit = 3.0;
	constexpr const char* DejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

	class BenchFont : public Font
	{
	public:
		BenchFont()
		{
			Load(DejaVuSans, CharacterRanges());
			GetAtlasTexture(); // the drawn atlas, replaced here
			m_AtlasTexture = Ref<Testing::FakeTexture2D>::Create("Atlas");
		}
	};

	class CompiledShader : public Shader
	{
	public:
		CompiledShader() { Compiled = true; }
		void Bind() const override {}
		void Unbind() const override {}
		const std::string& GetName() const override { return m_Name; }
		const std::string& GetFilePath() const override { return m_Name; }
		const ShaderReflection& GetReflection() const override { return m_Reflection; }

	private:
		std::string m_Name = "Text";
		ShaderReflection m_Reflection;
	};

	struct Frame
	{
		Ref<Font> TextFont = Ref<BenchFont>::Create();
		std::vector<std::string> Strings;
		std::vector<glm::mat4> Transforms;
		TextParams Params;
		std::unique_ptr<TextVertex[]> Expected = std::make_unique<TextVertex[]>(Glyphs * 4);
		std::unique_ptr<TextVertex[]> Plain = std::make_unique<TextVertex[]>(Glyphs * 4);

		Frame()
		{
			Params.FontSize = 0.5f;
			Params.MaxWidth = 12.0f;
			Params.Color = { 1.0f, 0.9f, 0.8f, 1.0f };
			// Strings of kerned words until 10,000 glyphs are drawn (spaces draw nothing).
			const std::string words[] = { "AVATAR", "Typewriter", "quick", "brown", "fox", "jumps", "over", "lazy", "dogs", "WAVE" };
			uint32_t drawn = 0;
			for (uint32_t s = 0; drawn < Glyphs; s++)
			{
				std::string text;
				for (uint32_t w = 0; w < 12 && drawn < Glyphs; w++)
				{
					const std::string& word = words[(s * 7 + w * 3) % 10];
					const size_t take = std::min<size_t>(word.size(), Glyphs - drawn);
					if (!text.empty())
						text += ' ';
					text += word.substr(0, take);
					drawn += uint32_t(take);
				}
				Strings.push_back(text);
				Transforms.push_back(glm::translate(glm::mat4(1.0f), { float(s % 10) * 14.0f, float(s / 10) * -3.0f, 0.0f }));
			}
		}

		void Submit()
		{
			Renderer2D::BeginScene(glm::mat4(1.0f));
			for (size_t i = 0; i < Strings.size(); i++)
				Renderer2D::DrawString(Strings[i], TextFont, Transforms[i], Params, -1);
			Renderer2D::EndScene();
		}

		void WritePlain()
		{
			TextVertex* out = Plain.get();
			const TextVertex* in = Expected.get();
			for (uint32_t i = 0; i < Glyphs * 4; i++)
				out[i] = in[i];
			benchmark::ClobberMemory();
		}
	};

	Frame* s_Frame = nullptr;

	void BM_TextOverPlainArray(benchmark::State& state)
	{
		Bench::TimeAlternately(state, [] { s_Frame->Submit(); }, [] { s_Frame->WritePlain(); });
	}
	BENCHMARK(BM_TextOverPlainArray)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(7)->ReportAggregatesOnly(false);

	void BM_AtlasThreads(benchmark::State& state)
	{
		const MSDFData& data = s_Frame->TextFont->GetMSDFData();
		std::vector<GlyphGeometry> glyphs = data.Glyphs;
		const uint32_t side = PackFontAtlas(glyphs, Font::AtlasScale, Font::AtlasPixelRange);
		// The caller and the pool's workers; one thread is the caller alone.
		if (state.range(0) > 1)
			ThreadPool::Start(int32_t(state.range(0)) - 1);
		for (auto _ : state)
			benchmark::DoNotOptimize(GenerateFontAtlasField(glyphs, side, side).data());
		ThreadPool::Stop();
	}
	BENCHMARK(BM_AtlasThreads)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->UseRealTime();

	// The ratio is a counter; the atlas runs are timed by the library, in real time.
	class RatioReporter : public Bench::CounterReporter
	{
	public:
		void ReportRuns(const std::vector<Run>& runs) override
		{
			CounterReporter::ReportRuns(runs);
			for (const Run& run : runs)
				if (!run.error_occurred && run.run_type == Run::RT_Iteration && !run.counters.count("SubmitOverPlain"))
					(run.run_name.args == "1" ? OneThread : EightThreads).push_back(run.GetAdjustedRealTime());
		}
		std::vector<double> OneThread, EightThreads;
	};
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
	data.CommandBuffer = Ref<Testing::FakeCommandBuffer>::Create(false);
	Ref<Bench::CapturingVertexBuffer> text = Ref<Bench::CapturingVertexBuffer>::Create();
	data.TextVertexBuffer = text;
	data.TextShader = Ref<CompiledShader>::Create();
	for (auto& buffer : data.CameraUniformBuffers)
		buffer = Ref<Testing::FakeUniformBuffer>::Create(80);
	for (auto& buffer : data.LightUniformBuffers)
		buffer = Ref<Testing::FakeUniformBuffer>::Create(1552);

	// One frame to capture the bytes that the reference writes, and to count them.
	text->Target = reinterpret_cast<uint8_t*>(frame.Expected.get());
	text->Capacity = Glyphs * 4 * sizeof(TextVertex);
	frame.Submit();
	text->Target = nullptr;
	const size_t written = text->Offset / (4 * sizeof(TextVertex));

	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	Renderer2D::Shutdown();

	std::printf("glyphs drawn per frame: %zu in %zu strings\n", written, frame.Strings.size());
	if (!reporter.OneThread.empty() && !reporter.EightThreads.empty())
	{
		const double one = Bench::Median(reporter.OneThread), eight = Bench::Median(reporter.EightThreads);
		std::printf("atlas of %zu glyphs: %.1f ms on 8 threads, %.1f ms on 1 thread, speed-up %.2fx\n",
			frame.TextFont->GetMSDFData().Glyphs.size(), eight, one, one / eight);
	}
	Bench::Figures figures;
	// A frame that drew fewer glyphs than the reference writes measures nothing.
	const std::optional<double> ratio = written == Glyphs ? reporter.MedianIfMeasured("SubmitOverPlain") : std::nullopt;
	figures.Add("layout-and-submit-10k-glyphs", ratio, Limit);
	return figures.ExitCode();
}
