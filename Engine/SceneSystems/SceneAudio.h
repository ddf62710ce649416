#pragma once

#include "Core/Timestep.h"
#include "Scene/Scene.h"

#include <glm/glm.hpp>

namespace Zelvane {

// What the audio system keeps for one scene, in the scene's audio slot: where the listener was.
struct SceneAudioState : SceneSystemState
{
	glm::vec3 ListenerPreviousPosition = glm::vec3(0.0f);
	bool ListenerHasPrevious = false;
};

// The sound sources and the listener of a running scene.
namespace SceneAudio {

	// Made on first use and kept with the scene.
	SceneAudioState& State(Scene& scene);
	// The sources that play on start, at the runtime start.
	void OnAudioStart(Scene& scene);
	// Each frame: the listener, the 3D sources and the settings of every playing source.
	void OnUpdateAudio(Scene& scene, Timestep ts);
	// Every sound source, or with CarriedOutEntities set every one but theirs.
	void DestroyAudioSources(const Scene& scene);

}

}
