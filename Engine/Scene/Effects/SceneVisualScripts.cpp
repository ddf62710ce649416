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
	// Graphs call scripts, which may add or remove components: walk ids, fetch again after each call.
	s_Graphs.clear();
	if (const ComponentPool<VisualScriptComponent>* pool = Registry.GetPool<VisualScriptComponent>())
		s_Graphs.assign(pool->Packed().rbegin(), pool->Packed().rend());

	s_DestroyQueue.clear();
	for (EntityId id : s_Graphs)
	{
		VisualScriptComponent* component = Registry.Valid(id) ? Registry.TryGet<VisualScriptComponent>(id) : nullptr;
		if (!component || !component->Enabled || component->Graph == 0 || !IsActiveInHierarchy(id))
			continue;
		const Ref<VisualScript> graph = AssetManager::GetAsset<VisualScript>(component->Graph);
		if (!graph)
			continue;
		if (!graph->IsResolved())
			graph->Resolve();
		VisualScriptEvaluator evaluator(*this, id, *graph, deltaTime, s_DestroyQueue, s_Values);
		evaluator.RunEvents(component->Started);
		if (VisualScriptComponent* after = Registry.Valid(id) ? Registry.TryGet<VisualScriptComponent>(id) : nullptr)
			after->Started = true;
	}

	for (EntityId id : s_DestroyQueue)
		if (Registry.Valid(id))
			DestroyEntity(Entity(id, this));
}

}
