// The animator calls: parameters of the state machine and a direct jump to a base-layer state.
// What they set before the animator's first evaluation gives way to the graph's defaults.
#include "Asset/AssetManager.h"
#include "Content/AnimationComponents.h"
#include "Content/AnimatorGraph.h"
#include "Scripting/Calls/ScriptCallSupport.h"

namespace Zelvane::ScriptCalls {

namespace {

	void SetParameter(uint64_t entityID, const Coral::String& name, float value)
	{
		if (AnimatorComponent* animator = GetScriptComponent<AnimatorComponent>(entityID))
			animator->Parameters.insert_or_assign(ToNativeString(name), value);
	}

	// Nothing for a name that is not in the map; the map stays as it is.
	const float* FindParameter(uint64_t entityID, const Coral::String& name)
	{
		const AnimatorComponent* animator = GetScriptComponent<AnimatorComponent>(entityID);
		if (!animator)
			return nullptr;
		auto found = animator->Parameters.find(ToNativeString(name));
		return found != animator->Parameters.end() ? &found->second : nullptr;
	}

}

void AnimatorComponent_SetFloat(uint64_t entityID, const Coral::String& name, float value) { SetParameter(entityID, name, value); }
void AnimatorComponent_SetBool(uint64_t entityID, const Coral::String& name, bool value) { SetParameter(entityID, name, value ? 1.0f : 0.0f); }
void AnimatorComponent_SetTrigger(uint64_t entityID, const Coral::String& name) { SetParameter(entityID, name, 1.0f); }

float AnimatorComponent_GetFloat(uint64_t entityID, const Coral::String& name)
{
	const float* value = FindParameter(entityID, name);
	return value ? *value : 0.0f;
}

// A NaN is not 0, so it reads as true.
bool AnimatorComponent_GetBool(uint64_t entityID, const Coral::String& name)
{
	const float* value = FindParameter(entityID, name);
	return value && *value != 0.0f;
}

// Restarts the first base-layer state of that name at time 0, cutting off a running cross-fade.
void AnimatorComponent_Play(uint64_t entityID, const Coral::String& stateName)
{
	AnimatorComponent* animator = GetScriptComponent<AnimatorComponent>(entityID);
	if (!animator || animator->Graph == 0)
		return;
	const Ref<AnimatorGraph> graph = AssetManager::GetAsset<AnimatorGraph>(animator->Graph);
	if (!graph)
		return;
	const std::string name = ToNativeString(stateName);
	for (size_t i = 0; i < graph->States.size(); i++)
		if (graph->States[i].Name == name)
		{
			animator->BaseLayer.CurrentState = int32_t(i);
			animator->BaseLayer.StateTime = 0.0f;
			animator->BaseLayer.NextState = -1;
			return;
		}
}

}
