// The visual-script pass against plain walks of the same graphs with their links indexed once:
// a 40-node graph run by 1,000 entities should cost at most 3x the walk; and a graph whose value
// input is a chain of Math.AddF nodes, each reading the next on both pins, at depths 8, 16 and 24
// ("--sizes=8,16,24"), run by 1,000 entities against a walk that computes each node once, should
// cost as much per node at the deepest as at the shallowest.
// The run ends with the figures' lines, and exits 1 when one is over or not measured:
// "ratio visual-script-graphs-over-indexed-walk: VALUEx (limit 3x) ok" (or "over") and
// "ratio visual-script-chain-growth-over-indexed-walk-growth: VALUEx (limit 1.5x) ok", after a
// line per depth with both costs per node.
#include "MedianRatio.h"
#include "support/HeadlessProject.h"

#include "Content/VisualScript.h"
#include "Scene/Components.h"
#include "Scene/Components/VisualScriptComponent.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"

#include <cstdio>
#include <string>
#include <unordered_map>

using namespace Zelvane;

namespace {
	constexpr int EntityCount = 1'000;
	constexpr int Moves = 9;
	constexpr AssetHandle GraphHandle = 900;
	constexpr float Step = 1.0f / 60.0f;
	constexpr double Limit = 3.0;
	constexpr double GrowthLimit = 1.5;

	// OnUpdate, then nine translations each by the sum of two constant vectors, then a variable
	// set from a constant; one node stands unlinked. 40 nodes.
	Ref<VisualScript> MakeGraph()
	{
		Ref<VisualScript> graph = Ref<VisualScript>::Create();
		auto node = [&](const char* type, glm::vec3 vector = glm::vec3(0.0f)) {
			VisualScriptNode& added = graph->Nodes.emplace_back();
			added.Id = int32_t(graph->Nodes.size());
			added.Type = type;
			added.Vec3Value = vector;
			added.FloatValue = 2.0f;
			added.StringValue = "count";
			return added.Id;
		};
		int32_t previous = node("Event.OnUpdate");
		for (int i = 0; i < Moves; ++i)
		{
			const int32_t move = node("Action.Translate");
			const int32_t sum = node("Math.AddVec3");
			graph->Links.push_back({ node("Value.Vec3", glm::vec3(0.001f, 0, 0)), 0, sum, 0 });
			graph->Links.push_back({ node("Value.Vec3", glm::vec3(0, 0.002f, 0)), 0, sum, 1 });
			graph->Links.push_back({ sum, 0, move, 1 });
			graph->Links.push_back({ previous, 0, move, 0 });
			previous = move;
		}
		const int32_t set = node("Var.SetFloat");
		graph->Links.push_back({ node("Value.Float"), 0, set, 1 });
		graph->Links.push_back({ previous, 0, set, 0 });
		node("Value.Time");
		graph->Resolve();
		return graph;
	}

	struct GraphScene
	{
		Testing::HeadlessProject Project;
		Ref<VisualScript> Graph = Project.Add<VisualScript>(GraphHandle, MakeGraph());
		Ref<Scene> Owner = Ref<Scene>::Create();
		std::vector<glm::vec3> Translations = std::vector<glm::vec3>(EntityCount, glm::vec3(0.0f));
		std::vector<float> Counts = std::vector<float>(EntityCount, 0.0f);

		GraphScene()
		{
			for (int i = 0; i < EntityCount; ++i)
				Owner->CreateEntity().AddComponent<VisualScriptComponent>().Graph = GraphHandle;
			Owner->UpdateVisualScripts(Step);
		}
	};

	GraphScene& Shared()
	{
		static GraphScene scene;
		return scene;
	}

	// The graph's links looked up once: per node, its value inputs on pins 0 and 1 and its flow
	// output on pin 0, as places in the node list.
	struct IndexedGraph
	{
		struct Links
		{
			int32_t In[2] = { -1, -1 };
			int32_t Next = -1;
		};
		const VisualScript& Graph;
		std::vector<Links> Nodes;

		explicit IndexedGraph(const VisualScript& graph) : Graph(graph), Nodes(graph.Nodes.size())
		{
			std::unordered_map<int32_t, int32_t> place;
			for (size_t i = 0; i < graph.Nodes.size(); ++i)
				place.try_emplace(graph.Nodes[i].Id, int32_t(i));
			for (auto link = graph.Links.rbegin(); link != graph.Links.rend(); ++link) // the first link wins
			{
				const int32_t from = place.count(link->FromNode) ? place[link->FromNode] : -1;
				const int32_t to = place.count(link->ToNode) ? place[link->ToNode] : -1;
				if (to >= 0 && link->ToPin >= 0 && link->ToPin < 2)
					Nodes[size_t(to)].In[link->ToPin] = from;
				if (from >= 0 && link->FromPin == 0)
					Nodes[size_t(from)].Next = to;
			}
		}
		const VisualScriptNode& Node(int32_t at) const { return Graph.Nodes[size_t(at)]; }
	};

	// The walk of the translation graph with the kinds known in advance: the event scan, then per
	// action its node, its inputs and its flow link.
	void PlainWalk(const IndexedGraph& index, glm::vec3& translation, float& count)
	{
		for (size_t e = 0; e < index.Graph.Nodes.size(); ++e)
		{
			if (index.Node(int32_t(e)).Kind != VisualScriptNodeKind::EventOnUpdate)
				continue;
			int32_t at = index.Nodes[e].Next;
			for (int i = 0; i < Moves && at >= 0; ++i)
			{
				const int32_t sum = index.Nodes[size_t(at)].In[1];
				translation += index.Node(index.Nodes[size_t(sum)].In[0]).Vec3Value + index.Node(index.Nodes[size_t(sum)].In[1]).Vec3Value;
				at = index.Nodes[size_t(at)].Next;
			}
			count = index.Node(index.Nodes[size_t(at)].In[1]).FloatValue;
		}
	}

	void BM_GraphsOverIndexedWalk(benchmark::State& state)
	{
		GraphScene& scene = Shared();
		const IndexedGraph index(*scene.Graph);
		Bench::TimeAlternatelyAs(
			state, "GraphsOverIndexedWalk", [&] { scene.Owner->UpdateVisualScripts(Step); },
			[&] {
				for (int i = 0; i < EntityCount; ++i)
					PlainWalk(index, scene.Translations[i], scene.Counts[i]);
				benchmark::DoNotOptimize(scene.Translations.data());
				benchmark::ClobberMemory();
			});
		state.SetItemsProcessed(state.iterations() * EntityCount);
	}
	BENCHMARK(BM_GraphsOverIndexedWalk)->Unit(benchmark::kMillisecond)->Repetitions(9);
}

namespace {
	// OnUpdate, then Var.SetFloat fed by depth Math.AddF nodes, each reading the next on both
	// pins, the last reading a constant: r = 2^depth.
	Ref<VisualScript> MakeChain(int depth)
	{
		Ref<VisualScript> graph = Ref<VisualScript>::Create();
		auto node = [&](const char* type) {
			VisualScriptNode& added = graph->Nodes.emplace_back();
			added.Id = int32_t(graph->Nodes.size());
			added.Type = type;
			added.FloatValue = 1.0f;
			added.StringValue = "r";
			return added.Id;
		};
		const int32_t event = node("Event.OnUpdate");
		const int32_t set = node("Var.SetFloat");
		graph->Links.push_back({ event, 0, set, 0 });
		int32_t reader = set, pins = 1;
		for (int i = 0; i < depth; ++i)
		{
			const int32_t add = node("Math.AddF");
			for (int32_t pin = 2 - pins; pin < 2; ++pin)
				graph->Links.push_back({ add, 0, reader, pin });
			reader = add, pins = 2;
		}
		const int32_t constant = node("Value.Float");
		graph->Links.push_back({ constant, 0, reader, 0 });
		graph->Links.push_back({ constant, 0, reader, 1 });
		graph->Resolve();
		return graph;
	}

	// Each node's value computed once per walk, as the pass must.
	struct ChainWalk
	{
		explicit ChainWalk(const VisualScript& graph) : Index(graph), Read(graph.Nodes.size(), 0), Values(graph.Nodes.size(), 0.0f) {}

		float Value(int32_t at)
		{
			if (at < 0)
				return 0.0f;
			if (Read[size_t(at)] == Walk)
				return Values[size_t(at)];
			const VisualScriptNode& node = Index.Node(at);
			const float value = node.Kind == VisualScriptNodeKind::ValueFloat ? node.FloatValue
				: node.Kind == VisualScriptNodeKind::MathAddF                 ? Value(Index.Nodes[size_t(at)].In[0]) + Value(Index.Nodes[size_t(at)].In[1])
																			   : 0.0f;
			Read[size_t(at)] = Walk;
			Values[size_t(at)] = value;
			return value;
		}
		float Run()
		{
			float result = 0.0f;
			for (size_t e = 0; e < Index.Graph.Nodes.size(); ++e)
				if (Index.Node(int32_t(e)).Kind == VisualScriptNodeKind::EventOnUpdate)
				{
					++Walk;
					result = Value(Index.Nodes[size_t(Index.Nodes[e].Next)].In[1]);
				}
			return result;
		}

		IndexedGraph Index;
		std::vector<uint32_t> Read;
		std::vector<float> Values;
		uint32_t Walk = 0;
	};

	std::string DepthName(const char* what, long depth) { return std::string(what) + "/" + std::to_string(depth); }

	void ChainOverIndexedWalk(benchmark::State& state, long depth)
	{
		// Registered once per depth in the project the other figure runs in.
		static std::unordered_map<long, Ref<VisualScript>> chains;
		const AssetHandle handle = GraphHandle + 1 + AssetHandle(depth);
		Ref<VisualScript>& graph = chains[depth];
		if (!graph)
			graph = Shared().Project.Add<VisualScript>(handle, MakeChain(int(depth)));
		Ref<Scene> owner = Ref<Scene>::Create();
		std::vector<Entity> entities;
		for (int i = 0; i < EntityCount; ++i)
		{
			entities.push_back(owner->CreateEntity());
			entities.back().AddComponent<VisualScriptComponent>().Graph = handle;
		}
		owner->UpdateVisualScripts(Step);
		const float expected = float(1u << depth);
		if (entities.front().GetComponent<VisualScriptComponent>().Variables["r"].x != expected)
		{
			state.SkipWithError("the pass did not compute 2 to the depth");
			return;
		}
		ChainWalk walk(*graph);
		std::vector<float> results(EntityCount, 0.0f);
		const Bench::AlternatingTimes times = Bench::TimeAlternatelyAs(
			state, DepthName("ChainOverIndexedWalk", depth), [&] { owner->UpdateVisualScripts(Step); },
			[&] {
				for (float& result : results)
					result = walk.Run();
				benchmark::DoNotOptimize(results.data());
				benchmark::ClobberMemory();
			});
		const double nodes = double(graph->Nodes.size()) * double(EntityCount) * double(std::max<uint64_t>(times.Iterations, 1));
		state.counters[DepthName("PassNanosecondsPerNode", depth)] = double(times.Measured.count()) / nodes;
		state.counters[DepthName("WalkNanosecondsPerNode", depth)] = double(times.Reference.count()) / nodes;
		if (results.front() != expected)
			state.SkipWithError("the walk did not compute 2 to the depth");
	}
}

int main(int argc, char** argv)
{
	const std::vector<long> depths = Bench::TakeSizes(argc, argv, { 8, 16, 24 });
	for (long depth : depths)
		benchmark::RegisterBenchmark(DepthName("BM_ChainOverIndexedWalk", depth).c_str(), ChainOverIndexedWalk, std::min(depth, 30L))
			->Unit(benchmark::kMillisecond)->Repetitions(9);
	benchmark::Initialize(&argc, argv);
	Bench::CounterReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	Bench::Figures figures;
	figures.Add("visual-script-graphs-over-indexed-walk", reporter.MedianIfMeasured("GraphsOverIndexedWalk"), Limit);
	std::vector<long> measured;
	for (long depth : depths)
	{
		const long d = std::min(depth, 30L);
		if (!reporter.Counters.count(DepthName("ChainOverIndexedWalk", d)))
			continue;
		std::printf("chain of depth %ld: %.1f ns per node in the pass, %.1f ns in the indexed walk (%.3fx)\n", d,
			reporter.MedianOf(DepthName("PassNanosecondsPerNode", d)), reporter.MedianOf(DepthName("WalkNanosecondsPerNode", d)),
			reporter.MedianOf(DepthName("ChainOverIndexedWalk", d)));
		measured.push_back(d);
	}
	constexpr const char* Growth = "visual-script-chain-growth-over-indexed-walk-growth";
	if (measured.size() > 1)
		figures.Add(Growth, reporter.MedianOf(DepthName("ChainOverIndexedWalk", measured.back())) /
			reporter.MedianOf(DepthName("ChainOverIndexedWalk", measured.front())), GrowthLimit);
	else
		figures.Missing(Growth, GrowthLimit);
	return figures.ExitCode();
}
