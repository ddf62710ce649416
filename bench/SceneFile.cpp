// Scene file reads and writes against plain yaml-cpp code doing the same work on the same file,
// at several entity counts (--sizes=1000,10000,40000): loading against reading the file, parsing
// it and copying every value the scene keeps into plain records; saving against a plain emitter
// that writes the same values (the keys, structure and typed scalars of the scene's own output,
// listed once before timing) straight to a yaml-cpp emitter, checked to give the same text. Each pair is timed in alternation,
// after one untimed run of both sides at each size, so that neither side meets the size cold; a
// figure is the median of the repetitions' ratios, and the load's growth per entity from the
// smallest size to the largest is held against the plain reader's own growth.
// The run ends with one line per figure, and exits 1 when one is over or not measured:
// "ratio scene-load-over-plain-read-SIZE: VALUEx (limit 2x) ok" (or "over") and
// "ratio scene-save-over-plain-emit-SIZE: VALUEx (limit 2x) ok" (or "over"), one of each per size;
// "ratio scene-load-growth-over-plain-read-growth: VALUEx (limit 1.5x) ok" (or "over").

#include "MedianRatio.h"

#include "Scene/Entity.h"
#include "Scene/SceneSerializer.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <fmt/format.h>
#include <yaml-cpp/yaml.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Zelvane;

namespace {

	constexpr double Limit = 2.0;
	constexpr double GrowthLimit = 1.5;
	std::string s_Path;
	std::string s_Text;
	long s_EntityCount = 0;

	// Transform and sprite on every entity, a script with typed field values, a camera on a few.
	std::string GenerateScene(long count)
	{
		std::string text = "Scene: Bench\nEntities:\n";
		for (long i = 1; i <= count; ++i)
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

	// What the plain reader keeps of an entity: every value of the file, typed.
	struct FieldRecord
	{
		std::string Name, Type, Text;
		double Number = 0.0;
	};
	struct EntityRecord
	{
		uint64_t Id = 0;
		uint32_t Layer = 0;
		std::string Name;
		glm::vec3 Translation{}, Rotation{}, Scale{};
		bool ScriptEnabled = false;
		std::vector<std::pair<std::string, bool>> Scripts;
		std::vector<FieldRecord> Fields;
		bool HasCamera = false;
		int ProjectionType = 0;
		float OrthographicSize = 0.0f;
		bool Primary = false, FixedAspectRatio = false;
		uint64_t TargetTexture = 0, CullingMask = 0;
		glm::vec4 Color{}, UVRect{};
		float TilingFactor = 0.0f;
		int SortingOrder = 0;
		uint64_t TextureHandle = 0, NormalHandle = 0, MaterialHandle = 0;
		bool SpriteEnabled = false, CastShadows = false;
	};

	glm::vec3 Vec3(const YAML::Node& node) { return { node[0].as<float>(), node[1].as<float>(), node[2].as<float>() }; }
	glm::vec4 Vec4(const YAML::Node& node) { return { node[0].as<float>(), node[1].as<float>(), node[2].as<float>(), node[3].as<float>() }; }

	// The plainest reader of the same file: read, parse, copy out.
	std::vector<EntityRecord> ReadPlain(const std::string& path)
	{
		std::ifstream file(path, std::ios::binary);
		const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
		const YAML::Node root = YAML::Load(text);
		std::vector<EntityRecord> records;
		for (const YAML::Node& entity : root["Entities"])
		{
			EntityRecord& record = records.emplace_back();
			record.Id = entity["Entity"].as<uint64_t>();
			record.Layer = entity["Layer"].as<uint32_t>();
			record.Name = entity["NameComponent"]["Name"].as<std::string>();
			const YAML::Node transform = entity["TransformComponent"];
			record.Translation = Vec3(transform["Translation"]);
			record.Rotation = Vec3(transform["Rotation"]);
			record.Scale = Vec3(transform["Scale"]);
			const YAML::Node scripts = entity["ScriptComponent"];
			record.ScriptEnabled = scripts["Enabled"].as<bool>();
			for (const YAML::Node& script : scripts["AttachedEntityScripts"])
			{
				record.Scripts.emplace_back(script["Name"].as<std::string>(), script["Enabled"].as<bool>());
				for (const YAML::Node& field : script["FieldValues"])
				{
					FieldRecord& value = record.Fields.emplace_back();
					value.Name = field["Name"].as<std::string>();
					value.Type = field["Type"].as<std::string>();
					if (value.Type == "String")
						value.Text = field["Value"].as<std::string>();
					else
						value.Number = field["Value"].as<double>();
				}
			}
			if (const YAML::Node camera = entity["CameraComponent"])
			{
				record.HasCamera = true;
				record.ProjectionType = camera["Camera"]["ProjectionType"].as<int>();
				record.OrthographicSize = camera["Camera"]["OrthographicSize"].as<float>();
				record.Primary = camera["Primary"].as<bool>();
				record.FixedAspectRatio = camera["FixedAspectRatio"].as<bool>();
				record.TargetTexture = camera["TargetTexture"].as<uint64_t>();
				record.CullingMask = camera["CullingMask"].as<uint64_t>();
			}
			const YAML::Node sprite = entity["SpriteComponent"];
			record.SpriteEnabled = sprite["Enabled"].as<bool>();
			record.Color = Vec4(sprite["Color"]);
			record.TilingFactor = sprite["TilingFactor"].as<float>();
			record.SortingOrder = sprite["SortingOrder"].as<int>();
			record.TextureHandle = sprite["TextureHandle"].as<uint64_t>();
			record.CastShadows = sprite["CastShadows"].as<bool>();
			record.NormalHandle = sprite["NormalHandle"].as<uint64_t>();
			record.MaterialHandle = sprite["MaterialHandle"].as<uint64_t>();
			record.UVRect = Vec4(sprite["UVRect"]);
		}
		return records;
	}

	// One step of a plain emitter: a collection's start or end, a key, or a typed scalar.
	struct EmitStep
	{
		enum class Kind : uint8_t { BeginMap, EndMap, BeginSeq, EndSeq, Key, Null, Unsigned, Signed, Real, Boolean, Text } Type;
		bool Flow = false;
		uint64_t Unsigned = 0;
		int64_t Signed = 0;
		float Real = 0.0f;
		bool Boolean = false;
		std::string Text;
	};

	// A scalar typed as the writer had it: an integer, a number, a truth value, or text.
	EmitStep ScalarStep(const YAML::Node& node)
	{
		EmitStep step{ EmitStep::Kind::Text };
		const std::string& text = node.Scalar();
		if (uint64_t u; !text.empty() && text[0] != '-' && YAML::convert<uint64_t>::decode(node, u))
			step.Type = EmitStep::Kind::Unsigned, step.Unsigned = u;
		else if (int64_t i; YAML::convert<int64_t>::decode(node, i))
			step.Type = EmitStep::Kind::Signed, step.Signed = i;
		else if (float f; YAML::convert<float>::decode(node, f))
			step.Type = EmitStep::Kind::Real, step.Real = f;
		else if (bool b; YAML::convert<bool>::decode(node, b))
			step.Type = EmitStep::Kind::Boolean, step.Boolean = b;
		else
			step.Text = text;
		return step;
	}

	// The document as the plain emitter's steps, in order.
	void ListSteps(const YAML::Node& node, std::vector<EmitStep>& steps)
	{
		const bool flow = node.Style() == YAML::EmitterStyle::Flow;
		if (node.IsMap())
		{
			steps.push_back({ EmitStep::Kind::BeginMap, flow });
			for (const auto& entry : node)
			{
				steps.push_back({ EmitStep::Kind::Key, false, 0, 0, 0.0f, false, entry.first.Scalar() });
				ListSteps(entry.second, steps);
			}
			steps.push_back({ EmitStep::Kind::EndMap });
		}
		else if (node.IsSequence())
		{
			steps.push_back({ EmitStep::Kind::BeginSeq, flow });
			for (const YAML::Node& element : node)
				ListSteps(element, steps);
			steps.push_back({ EmitStep::Kind::EndSeq });
		}
		else
		{
			steps.push_back(node.IsNull() ? EmitStep{ EmitStep::Kind::Null } : ScalarStep(node));
		}
	}

	// The plain emitter: each value straight to yaml-cpp's emitter.
	std::string EmitPlain(const std::vector<EmitStep>& steps)
	{
		YAML::Emitter out;
		for (const EmitStep& step : steps)
		{
			switch (step.Type)
			{
			case EmitStep::Kind::BeginMap:
				if (step.Flow)
					out << YAML::Flow;
				out << YAML::BeginMap;
				break;
			case EmitStep::Kind::EndMap: out << YAML::EndMap; break;
			case EmitStep::Kind::BeginSeq:
				if (step.Flow)
					out << YAML::Flow;
				out << YAML::BeginSeq;
				break;
			case EmitStep::Kind::EndSeq: out << YAML::EndSeq; break;
			case EmitStep::Kind::Key: out << YAML::Key << step.Text << YAML::Value; break;
			case EmitStep::Kind::Null: out << YAML::Null; break;
			case EmitStep::Kind::Unsigned: out << step.Unsigned; break;
			case EmitStep::Kind::Signed: out << step.Signed; break;
			case EmitStep::Kind::Real: out << step.Real; break;
			case EmitStep::Kind::Boolean: out << step.Boolean; break;
			case EmitStep::Kind::Text: out << step.Text; break;
			}
		}
		return out.c_str();
	}

	bool LoadScene(const Ref<Scene>& scene) { return SceneSerializer(scene).Deserialize(s_Path) && scene->Registry.AliveCount() == size_t(s_EntityCount); }

	// The scene file of the size, written once per size; both sides of each figure run once
	// untimed there, so that the first repetition meets neither cold.
	void PrepareScene(const benchmark::State& state)
	{
		if (s_EntityCount == state.range(0))
			return;
		s_EntityCount = state.range(0);
		s_Text = GenerateScene(s_EntityCount);
		std::ofstream(s_Path, std::ios::binary | std::ios::trunc) << s_Text;
		auto scene = Ref<Scene>::Create();
		LoadScene(scene);
		benchmark::DoNotOptimize(ReadPlain(s_Path).data());
		std::vector<EmitStep> steps;
		const std::string saved = SceneSerializer(scene).SerializeToYaml();
		ListSteps(YAML::Load(saved), steps);
		benchmark::DoNotOptimize(EmitPlain(steps).data());
	}

	void BM_Load(benchmark::State& state)
	{
		bool loaded = true;
		Bench::TimeAlternatelyAs(state, "LoadOverPlain",
			[&] {
				auto scene = Ref<Scene>::Create();
				loaded &= LoadScene(scene);
				benchmark::DoNotOptimize(scene.Raw());
			},
			[&] {
				const std::vector<EntityRecord> records = ReadPlain(s_Path);
				loaded &= records.size() == size_t(s_EntityCount);
				benchmark::DoNotOptimize(records.data());
			});
		if (!loaded)
			state.SkipWithError("the scene did not load");
	}

	void BM_Save(benchmark::State& state)
	{
		auto scene = Ref<Scene>::Create();
		if (!LoadScene(scene))
			return state.SkipWithError("the scene did not load");
		// The values the scene saves, as plain steps: the same document from the plain emitter.
		std::vector<EmitStep> steps;
		const std::string saved = SceneSerializer(scene).SerializeToYaml();
		ListSteps(YAML::Load(saved), steps);
		if (EmitPlain(steps) != saved)
			return state.SkipWithError("the plain emitter does not write the scene's text");
		Bench::TimeAlternatelyAs(state, "SaveOverPlain",
			[&] { benchmark::DoNotOptimize(SceneSerializer(scene).SerializeToYaml()); },
			[&] { benchmark::DoNotOptimize(EmitPlain(steps)); });
	}

	// The median, over the repetitions at one size, of each ratio counter and of the two sides' times.
	class SizeReporter : public Bench::PlainReporter
	{
	public:
		void ReportRuns(const std::vector<Run>& runs) override
		{
			ConsoleReporter::ReportRuns(runs);
			for (const Run& run : runs)
				if (!run.error_occurred && run.run_type == Run::RT_Iteration)
					for (const auto& [name, counter] : run.counters)
						Counters[name + "/" + run.run_name.args].push_back(counter.value);
		}
		double MedianOf(const std::string& counter, long size) const
		{
			const auto found = Counters.find(counter + "/" + std::to_string(size));
			return found == Counters.end() || found->second.empty() ? 0.0 : Bench::Median(found->second);
		}
		std::map<std::string, std::vector<double>> Counters;
	};

}

int main(int argc, char** argv)
{
	const std::vector<long> sizes = Bench::TakeSizes(argc, argv, { 1000, 10000, 40000 });
	const fs::path scratch = fs::temp_directory_path() / fmt::format("zelvane-scene-bench-{}", ::getpid());
	fs::create_directories(scratch);
	s_Path = (scratch / "Bench.zelvane").string();
	for (long size : sizes)
	{
		benchmark::RegisterBenchmark("BM_Load", BM_Load)->Arg(size)->Setup(PrepareScene)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
		benchmark::RegisterBenchmark("BM_Save", BM_Save)->Arg(size)->Setup(PrepareScene)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
	}
	benchmark::Initialize(&argc, argv);
	SizeReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();

	Bench::Figures figures;
	for (long size : sizes)
		for (const auto& [counter, name] : { std::pair{ "LoadOverPlain", "scene-load-over-plain-read" }, std::pair{ "SaveOverPlain", "scene-save-over-plain-emit" } })
		{
			const std::string figure = std::string(name) + "-" + std::to_string(size);
			if (const double ratio = reporter.MedianOf(counter, size); ratio > 0.0)
				figures.Add(figure, ratio, Limit);
			else
				figures.Missing(figure, Limit);
		}
	if (sizes.size() > 1)
	{
		// The ratio at each size is load over plain reading at that size, so its change is the
		// load's growth over the plain reader's.
		const double growth = reporter.MedianOf("LoadOverPlain", sizes.back()) / reporter.MedianOf("LoadOverPlain", sizes.front());
		if (std::isfinite(growth) && growth > 0.0)
			figures.Add("scene-load-growth-over-plain-read-growth", growth, GrowthLimit);
		else
			figures.Missing("scene-load-growth-over-plain-read-growth", GrowthLimit);
	}
	std::error_code error;
	fs::remove_all(scratch, error);
	return figures.ExitCode();
}
