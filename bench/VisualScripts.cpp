// The visual-script pass against the bare link and node scans it is made of: a 40-node graph run
// by 1,000 entities should cost at most 3x a plain loop doing the same scans and arithmetic over
// the same graph.
// The run ends with the figure's line, and exits 1 when it is over or not measured:
// "ratio visual-script-graphs-over-bare-scans: VALUEx (limit 3x) ok" (or "over").
#include "MedianRatio.h"
#include "support/HeadlessProject.h"

#include "Content/VisualScript.h"
#include "Scene/Components.h"
#include "Scene/Components/VisualScriptComponent.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"

#include <cstdio>

using namespace Zelvane;

namespace {
	constexpr int EntityCount = 1'000;
	constexpr int Moves = 9;
	constexpr AssetHandle GraphHandle = 900;
	constexpr float Step = 1.0f / 60.0f;
	constexpr double Limit = 3.0;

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
		graph->ResolveNodeKinds();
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

	const VisualScriptNode* FindNode(const VisualScript& graph, int32_t id)
	{
		for (const VisualScriptNode& node : graph.Nodes)
			if (node.Id == id)
				return &node;
		return nullptr;
	}
	// The producer feeding (node, pin): a link scan, then a node scan.
	const VisualScriptNode* Input(const VisualScript& graph, int32_t node, int32_t pin)
	{
		for (const VisualScriptLink& link : graph.Links)
			if (link.ToNode == node && link.ToPin == pin)
				return FindNode(graph, link.FromNode);
		return nullptr;
	}
	int32_t Next(const VisualScript& graph, int32_t node)
	{
		for (const VisualScriptLink& link : graph.Links)
			if (link.FromNode == node && link.FromPin == 0)
				return link.ToNode;
		return -1;
	}

	// The same walk with the kinds known in advance: the event scan, then per action its node,
	// its inputs and its flow link.
	void PlainWalk(const VisualScript& graph, glm::vec3& translation, float& count)
	{
		for (const VisualScriptNode& event : graph.Nodes)
		{
			if (event.Kind != VisualScriptNodeKind::EventOnUpdate)
				continue;
			int32_t at = Next(graph, event.Id);
			for (int i = 0; i < Moves && at >= 0; ++i)
			{
				const VisualScriptNode* move = FindNode(graph, at);
				const VisualScriptNode* sum = Input(graph, move->Id, 1);
				translation += Input(graph, sum->Id, 0)->Vec3Value + Input(graph, sum->Id, 1)->Vec3Value;
				at = Next(graph, move->Id);
			}
			const VisualScriptNode* set = FindNode(graph, at);
			count = Input(graph, set->Id, 1)->FloatValue;
			Next(graph, set->Id);
		}
	}

	void BM_GraphsOverScans(benchmark::State& state)
	{
		GraphScene& scene = Shared();
		Bench::TimeAlternatelyAs(
			state, "GraphsOverScans", [&] { scene.Owner->UpdateVisualScripts(Step); },
			[&] {
				for (int i = 0; i < EntityCount; ++i)
					PlainWalk(*scene.Graph, scene.Translations[i], scene.Counts[i]);
				benchmark::DoNotOptimize(scene.Translations.data());
				benchmark::ClobberMemory();
			});
		state.SetItemsProcessed(state.iterations() * EntityCount);
	}
	BENCHMARK(BM_GraphsOverScans)->Unit(benchmark::kMillisecond)->Repetitions(9);
}

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	Bench::CounterReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	Bench::Figures figures;
	figures.Add("visual-script-graphs-over-bare-scans", reporter.MedianIfMeasured("GraphsOverScans"), Limit);
	return figures.ExitCode();
}
