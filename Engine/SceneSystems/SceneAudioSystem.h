#pragma once

#include "Scene/SceneSystem.h"

namespace Zelvane {

// The sound sources and the listener of a running scene.
class SceneAudioSystem : public SceneSystem
{
public:
	void OnRuntimeStart(Scene& scene, bool sceneSwitch) override;
	void OnUpdate(Scene& scene, Timestep ts) override;
	void OnRuntimeStop(Scene& scene) override;
	void OnEntityDestroyed(Scene& scene, Entity& entity) override;
	void PlayOneShot(AssetHandle clip, float volume, float pitch, float pan) override;
};

}
