#include "Scene/Scene.h"

#include "Asset/AssetManager.h"
#include "Scene/Components/VisualScriptComponent.h"
#include "Scene/Effects/VisualScriptEvaluator.h"
#include "Scene/Entity.h"

namespace Zelvane {

namespace {
	// Reused from frame to frame; main thread only.
	std::vector<EntityId> s_Graphs;
	std::vector<EntityId> s_DestroyQueue;
	VisualScriptEvaluator::Scratch s_Values;
}

void Scene::UpdateVisualScripts(float deltaTime)
{
	VisualScriptTime += deltaTime;
	// Graphs call scripts, which may add or remove components: walk ids, and while the pool has
	// not changed take each component at its place, else look it up.
	s_Graphs.clear();
	ComponentPool<VisualScriptComponent>* pool = Registry.GetPool<VisualScriptComponent>();
	if (pool)
		s_Graphs.assign(pool->Packed().rbegin(), pool->Packed().rend());
	const uint64_t unchanged = pool ? pool->Changes() : 0;

	// Consecutive components mostly share a graph: it is fetched again only for another handle,
	// or after a script call, which may have changed the assets.
	AssetHandle fetched = 0;
	Ref<VisualScript> graph;
	s_DestroyQueue.clear();
	for (size_t i = 0; i < s_Graphs.size(); ++i)
	{
		const EntityId id = s_Graphs[i];
		VisualScriptComponent* component = nullptr;
		if (Registry.GetPool<VisualScriptComponent>() == pool && pool->Changes() == unchanged)
			component = &pool->At(s_Graphs.size() - 1 - i);
		else if (Registry.Valid(id))
			component = Registry.TryGet<VisualScriptComponent>(id);
		if (!component || !component->Enabled || component->Graph == 0 || !IsActiveInHierarchy(id))
			continue;
		if (component->Graph != fetched || !graph)
		{
			graph = AssetManager::GetAsset<VisualScript>(component->Graph);
			fetched = component->Graph;
		}
		if (!graph)
			continue;
		if (!graph->IsResolved())
			graph->Resolve();
		VisualScriptEvaluator evaluator(*this, id, *component, *graph, deltaTime, s_DestroyQueue, s_Values);
		evaluator.RunEvents(component->Started);
		if (evaluator.CalledScripts())
		{
			fetched = 0;
			component = Registry.Valid(id) ? Registry.TryGet<VisualScriptComponent>(id) : nullptr;
		}
		if (component)
			component->Started = true;
	}

	for (EntityId id : s_DestroyQueue)
		if (Registry.Valid(id))
			DestroyEntity(Entity(id, this));
}

}
