// Scene file reads and writes against yaml-cpp alone on the same text, measured in the same run:
// loading a 10,000-entity scene against YAML::Load of its text, and saving it against emitting
// the parsed node tree. Each figure is the median of repeated runs.

#include "MedianRatio.h"

#include "ECS/Entity.h"
#include "ECS/SceneSerializer.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <yaml-cpp/yaml.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace fs = std::filesystem;
using namespace Zelvane;

namespace {

	constexpr int EntityCount = 10000;
	std::string s_Path;
	std::string s_Text;

	// Transform and sprite on every entity, a script with typed field values, a camera on a few.
	std::string GenerateScene()
	{
		std::string text = "Scene: Bench\nEntities:\n";
		for (int i = 1; i <= EntityCount; ++i)
		{
			text += fmt::format(
				"  - Entity: {0}\n    Layer: 0\n    NameComponent:\n      Name: Entity {0}\n"
				"    TransformComponent:\n      Translation: [{1}, {2}, 0]\n      Rotation: [0, 0, 0.5]\n      Scale: [1, 1, 1]\n"
				"    ScriptComponent:\n      Enabled: true\n      AttachedEntityScripts:\n        - Name: Game.Mover\n          Enabled: true\n"
				"          FieldValues:\n            - Name: Speed\n              Type: Float\n              Value: 2.5\n"
				"            - Name: Target\n              Type: Entity\n              Value: {0}\n"
				"            - Name: Label\n              Type: String\n              Value: mover\n",
				i, i * 0.25f, i % 100);
			if (i % 1000 == 0)
				text += "    CameraComponent:\n      Enabled: true\n      Camera:\n        ProjectionType: 1\n        OrthographicSize: 10\n"
					"      Primary: false\n      FixedAspectRatio: false\n      TargetTexture: 0\n      CullingMask: 4294967295\n";
			text += fmt::format(
				"    SpriteComponent:\n      Enabled: true\n      Color: [1, 0.5, 0.25, 1]\n      TilingFactor: 1\n      SortingOrder: {0}\n"
				"      TextureHandle: {1}\n      CastShadows: false\n      NormalHandle: 0\n      MaterialHandle: 0\n      UVRect: [0, 0, 1, 1]\n",
				i % 10, 1000 + i % 50);
		}
		return text;
	}

	void BM_YamlLoad(benchmark::State& state)
	{
		for (auto _ : state)
			benchmark::DoNotOptimize(YAML::Load(s_Text));
	}

	void BM_SceneLoad(benchmark::State& state)
	{
		for (auto _ : state)
		{
			auto scene = Ref<Scene>::Create();
			if (!SceneSerializer(scene).Deserialize(s_Path))
				state.SkipWithError("the scene did not load");
			benchmark::DoNotOptimize(scene.Raw());
		}
	}

	void BM_EmitNodeTree(benchmark::State& state)
	{
		const YAML::Node tree = YAML::Load(s_Text);
		for (auto _ : state)
		{
			YAML::Emitter out;
			out << tree;
			benchmark::DoNotOptimize(out.c_str());
		}
	}

	void BM_SceneSave(benchmark::State& state)
	{
		auto scene = Ref<Scene>::Create();
		SceneSerializer(scene).Deserialize(s_Path);
		for (auto _ : state)
			benchmark::DoNotOptimize(SceneSerializer(scene).SerializeToYaml());
	}

	class MedianReporter : public Bench::PlainReporter
	{
	public:
		void ReportRuns(const std::vector<Run>& runs) override
		{
			for (const Run& run : runs)
				if (!run.error_occurred && run.aggregate_name == "median")
					Medians[run.run_name.function_name] = run.GetAdjustedRealTime();
			ConsoleReporter::ReportRuns(runs);
		}
		std::map<std::string, double> Medians;
	};

	bool Ratio(const MedianReporter& reporter, const char* name, const char* measured, const char* reference, double limit)
	{
		const auto m = reporter.Medians.find(measured);
		const auto r = reporter.Medians.find(reference);
		if (m == reporter.Medians.end() || r == reporter.Medians.end() || r->second <= 0.0)
			return true; // filtered out
		const double ratio = m->second / r->second;
		const bool ok = ratio <= limit;
		std::printf("ratio %s: %.2fx (limit %.0fx) %s\n", name, ratio, limit, ok ? "ok" : "over");
		return ok;
	}

}

BENCHMARK(BM_YamlLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SceneLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_EmitNodeTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SceneSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
	const fs::path scratch = fs::temp_directory_path() / fmt::format("zelvane-scene-bench-{}", ::getpid());
	fs::create_directories(scratch);
	s_Path = (scratch / "Bench.zelvane").string();
	s_Text = GenerateScene();
	std::ofstream(s_Path, std::ios::binary) << s_Text;

	benchmark::Initialize(&argc, argv);
	MedianReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();

	std::printf("\n"); // after the console reporter's last colour code
	bool ok = Ratio(reporter, "scene_load_vs_yaml_load", "BM_SceneLoad", "BM_YamlLoad", 2.0);
	ok = Ratio(reporter, "scene_save_vs_node_emit", "BM_SceneSave", "BM_EmitNodeTree", 2.0) && ok;
	std::error_code error;
	fs::remove_all(scratch, error);
	return ok ? 0 : 1;
}
