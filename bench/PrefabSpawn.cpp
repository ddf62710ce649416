// Instantiating a prefab and carrying persistent entities, each against the plain registry work
// that gives the same entities: creating them and emplacing copies of their components by hand.

#include "ECS/ComponentCopy.h"
#include "ECS/Components.h"
#include "ECS/Entity.h"
#include "ECS/Prefab.h"
#include "MedianRatio.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace Zelvane;

namespace {

	constexpr int PrefabEntities = 20;
	constexpr int Spawns = 1'000;
	constexpr int Carried = 1'000;

	// Each entity carries a sprite, a circle and a box collider; the root a slider naming its first child.
	void Decorate(Scene& scene, EntityId entity, int index)
	{
		scene.Registry.Emplace<SpriteComponent>(entity).Color = glm::vec4(float(index) / 20.0f);
		scene.Registry.Emplace<CircleComponent>(entity);
		scene.Registry.Emplace<BoxCollider2DComponent>(entity);
		scene.Registry.Emplace<TagComponent>(entity, "Part");
	}

	Ref<Prefab> MakePrefab()
	{
		Ref<Prefab> prefab = Ref<Prefab>::Create();
		Entity root = prefab->CreateEntityWithId(UUID(1), "Root");
		Decorate(*prefab, root.GetHandle(), 0);
		for (int i = 1; i < PrefabEntities; ++i)
		{
			Entity child = prefab->CreateEntityWithId(UUID(uint64_t(i) + 1), "Part " + std::to_string(i));
			Decorate(*prefab, child.GetHandle(), i);
			child.SetParentRaw(root);
		}
		prefab->Registry.Emplace<UISliderComponent>(root.GetHandle()).HandleRect = 2;
		prefab->Root = 1;
		return prefab;
	}

	// The same copies written out for the types the entity has, with the hierarchy linked.
	void SpawnByHand(Prefab& prefab, Scene& target)
	{
		Entity root;
		for (const auto& [id, handle] : prefab.EntityMap)
		{
			EntityRegistry& from = prefab.Registry;
			Entity copy = target.CreateEntityWithId(UUID(), from.Get<NameComponent>(handle).Name);
			const EntityId to = copy.GetHandle();
			TransformComponent& transform = target.Registry.Get<TransformComponent>(to);
			transform = from.Get<TransformComponent>(handle);
			transform.OwningScene = &target;
			transform.Parent = NullEntity;
			transform.Children.clear();
			target.Registry.Emplace<SpriteComponent>(to, from.Get<SpriteComponent>(handle));
			target.Registry.Emplace<CircleComponent>(to, from.Get<CircleComponent>(handle));
			target.Registry.Emplace<BoxCollider2DComponent>(to, from.Get<BoxCollider2DComponent>(handle));
			target.Registry.Emplace<TagComponent>(to, from.Get<TagComponent>(handle));
			if (const auto* slider = from.TryGet<UISliderComponent>(handle))
				target.Registry.Emplace<UISliderComponent>(to, *slider);
			if (uint64_t(id) == 1)
				root = copy;
			else if (root)
				copy.SetParentRaw(root);
		}
	}

	void SpawnPrefab(Prefab& prefab, Scene& target) { benchmark::DoNotOptimize(prefab.SpawnPrefab(Ref<Scene>(&target))); }

	// A thousand instances into a fresh scene per iteration; making and dropping the scene is not timed.
	template<void (*Spawn)(Prefab&, Scene&)>
	void SpawnBenchmark(benchmark::State& state)
	{
		Ref<Prefab> prefab = MakePrefab();
		for (auto _ : state)
		{
			state.PauseTiming();
			Ref<Scene> target = Ref<Scene>::Create();
			state.ResumeTiming();
			for (int i = 0; i < Spawns; ++i)
				Spawn(*prefab, *target);
			state.PauseTiming();
			target = nullptr;
			state.ResumeTiming();
		}
	}

	void BM_SpawnPrefab(benchmark::State& state) { SpawnBenchmark<&SpawnPrefab>(state); }
	void BM_SpawnByHand(benchmark::State& state) { SpawnBenchmark<&SpawnByHand>(state); }

	Ref<Scene> MakePersistentScene()
	{
		Ref<Scene> scene = Ref<Scene>::Create();
		for (int i = 0; i < Carried; ++i)
		{
			Entity entity = scene->CreateEntity("Kept " + std::to_string(i));
			entity.GetComponent<IDComponent>().DontDestroyOnLoad = true;
			Decorate(*scene, entity.GetHandle(), i);
			scene->Registry.Emplace<Rigidbody2DComponent>(entity.GetHandle());
		}
		return scene;
	}

	// The raw copies of what every entity has, under the same UUIDs.
	void CarryByHand(Scene& from, Scene& to)
	{
		EntityRegistry& registry = from.Registry;
		for (EntityId entity : registry.ViewOf<IDComponent>())
		{
			const IDComponent& id = registry.Get<IDComponent>(entity);
			Entity copy = to.CreateEntityWithId(id.ID, registry.Get<NameComponent>(entity).Name);
			const EntityId handle = copy.GetHandle();
			TransformComponent& transform = to.Registry.Get<TransformComponent>(handle);
			transform = registry.Get<TransformComponent>(entity);
			transform.OwningScene = &to;
			to.Registry.Emplace<SpriteComponent>(handle, registry.Get<SpriteComponent>(entity));
			to.Registry.Emplace<CircleComponent>(handle, registry.Get<CircleComponent>(entity));
			to.Registry.Emplace<BoxCollider2DComponent>(handle, registry.Get<BoxCollider2DComponent>(entity));
			to.Registry.Emplace<Rigidbody2DComponent>(handle, registry.Get<Rigidbody2DComponent>(entity));
			to.Registry.Emplace<TagComponent>(handle, registry.Get<TagComponent>(entity));
			IDComponent& flags = to.Registry.Get<IDComponent>(handle);
			flags.Layer = id.Layer;
			flags.Active = id.Active;
			flags.DontDestroyOnLoad = id.DontDestroyOnLoad;
		}
	}

	template<void (*Carry)(Scene&, Scene&)>
	void CarryBenchmark(benchmark::State& state)
	{
		Ref<Scene> from = MakePersistentScene();
		for (auto _ : state)
		{
			state.PauseTiming();
			Ref<Scene> to = Ref<Scene>::Create();
			from->CarriedOutEntities.clear();
			state.ResumeTiming();
			Carry(*from, *to);
			state.PauseTiming();
			to = nullptr;
			state.ResumeTiming();
		}
	}

	void BM_CarryPersistentEntities(benchmark::State& state) { CarryBenchmark<&Scene::CarryPersistentEntities>(state); }
	void BM_CarryByHand(benchmark::State& state) { CarryBenchmark<&CarryByHand>(state); }

	bool Report(const Bench::MedianReporter& reporter, const char* name, const char* measured, const char* reference, double limit)
	{
		const std::optional<double> ratio = reporter.RatioOf(measured, reference);
		if (!ratio)
			return true; // filtered out
		std::printf("ratio %s: %.2fx (limit %.1fx) %s\n", name, *ratio, limit, Bench::Verdict(*ratio, limit));
		return *ratio <= limit;
	}

}

BENCHMARK(BM_SpawnByHand)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_SpawnPrefab)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_CarryByHand)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_CarryPersistentEntities)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	Bench::MedianReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();

	std::printf("\n");
	bool ok = Report(reporter, "prefab_spawn_vs_hand_copies", "BM_SpawnPrefab", "BM_SpawnByHand", 1.5);
	ok = Report(reporter, "carry_vs_raw_copies", "BM_CarryPersistentEntities", "BM_CarryByHand", 1.5) && ok;
	return ok ? 0 : 1;
}
