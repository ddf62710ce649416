// Instantiating a prefab and carrying persistent entities, each against the plain registry work
// that gives the same entities: creating them and emplacing copies of their components by hand.

#include "Scene/ComponentCopy.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Prefab.h"
#include "MedianRatio.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using namespace Zelvane;

namespace {

	constexpr int PrefabEntities = 20;
	constexpr int Spawns = 1'000;
	constexpr int Carried = 1'000;
	constexpr double Limit = 1.5;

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

	using Clock = std::chrono::steady_clock;

	template<typename Work>
	Clock::duration Timed(Work&& work, Scene& target)
	{
		const auto start = Clock::now();
		work(target);
		return Clock::now() - start;
	}

	// The engine call and the hand-written reference timed alternately, each into a fresh scene
	// made and dropped outside the timed windows (as is prepare), so that both see the same
	// machine state; their ratio becomes the counter of the given name. They take turns going
	// first: the second one finds the heap grown by the first, which would favour one side.
	template<typename Prepare, typename Measured, typename Reference>
	void TimeIntoFreshScenes(benchmark::State& state, const char* counter, Prepare&& prepare, Measured&& measured, Reference&& reference)
	{
		Clock::duration measuredTime{}, referenceTime{};
		bool measuredFirst = true;
		for (auto _ : state)
		{
			Ref<Scene> forMeasured = Ref<Scene>::Create(), forReference = Ref<Scene>::Create();
			prepare();
			if (measuredFirst)
			{
				measuredTime += Timed(measured, *forMeasured);
				referenceTime += Timed(reference, *forReference);
			}
			else
			{
				referenceTime += Timed(reference, *forReference);
				measuredTime += Timed(measured, *forMeasured);
			}
			measuredFirst = !measuredFirst;
		}
		state.counters[counter] = double(measuredTime.count()) / double(referenceTime.count());
	}

	// A thousand instances into each scene.
	void BM_SpawnPrefabOverHand(benchmark::State& state)
	{
		Ref<Prefab> prefab = MakePrefab();
		TimeIntoFreshScenes(state, "SpawnOverHand", [] {},
			[&](Scene& target) {
				for (int i = 0; i < Spawns; ++i)
					benchmark::DoNotOptimize(prefab->SpawnPrefab(Ref<Scene>(&target)));
			},
			[&](Scene& target) {
				for (int i = 0; i < Spawns; ++i)
					SpawnByHand(*prefab, target);
			});
	}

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

	void BM_CarryOverRawCopies(benchmark::State& state)
	{
		Ref<Scene> from = MakePersistentScene();
		// The old scene's stop, which reads and empties its carried set, is not part of the carry.
		TimeIntoFreshScenes(state, "CarryOverRaw", [&] { from->CarriedOutEntities.clear(); },
			[&](Scene& to) { Scene::CarryPersistentEntities(*from, to); },
			[&](Scene& to) { CarryByHand(*from, to); });
	}

}

BENCHMARK(BM_SpawnPrefabOverHand)->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(BM_CarryOverRawCopies)->Unit(benchmark::kMillisecond)->Repetitions(9);

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	Bench::CounterReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();

	std::printf("\n");
	Bench::Figures figures;
	for (const auto& [name, counter] : { std::pair{ "prefab_spawn_vs_hand_copies", "SpawnOverHand" }, std::pair{ "carry_vs_raw_copies", "CarryOverRaw" } })
	{
		if (const double ratio = reporter.MedianOf(counter); ratio > 0.0)
			figures.Add(name, ratio, Limit);
		else
			figures.Missing(name, Limit);
	}
	return figures.ExitCode();
}
