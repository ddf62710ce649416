/*
 * Advances a scene by one frame, with flags choosing which parts run. Time-driven visuals come
 * first, then fixed steps, then the per-frame updates in a set order: scripts, UI, physics,
 * animations, sequences and visual scripts, audio. The fixed-time remainder is kept in the scene
 * between frames.
 */
#include "Scene/Scene.h"

#include "Core/Profiling.h"
#include "Scene/DebugDraw.h"
#include "Scene/SceneSystem.h"

namespace Zelvane {

namespace {
	constexpr float FixedStep = 1.0f / 60.0f;
	// Five steps cover about 0.083 seconds of a frame.
	constexpr int MaxFixedStepsPerFrame = 5;
}

void Scene::UpdateScene(Timestep ts, uint32_t flags)
{
	const float deltaTime = ts.DeltaTime;
	const bool scripts = flags & SceneUpdateFlags::Scripts;
	const bool physics = flags & SceneUpdateFlags::Physics;
	const SceneSystems& systems = SceneSystems::Get();
	// Null when the flag is off or no system is set, so one test below covers both cases.
	SceneSystem* scriptSystem = scripts ? systems.Scripts : nullptr;
	SceneSystem* physicsSystem = physics ? systems.Physics : nullptr;

	UpdateLocalizedText();
	DebugDraw::AdvanceTime(deltaTime);

	if (flags & SceneUpdateFlags::VisualClocks)
	{
		ScopedFrameTimer timer("Scene/VisualClocks");
		SceneTime += deltaTime;
		UpdateParticles(deltaTime);
		UpdateSpriteAnimations(deltaTime);
	}

	if (scripts || physics)
	{
		ScopedFrameTimer timer("Scene/Fixed");
		// A frame of 0.04 seconds on an empty accumulator runs two steps and leaves about 0.0067
		// seconds for the next frame.
		FixedTimeAccumulator += deltaTime;
		int steps = 0;
		while (FixedTimeAccumulator >= FixedStep && steps < MaxFixedStepsPerFrame)
		{
			if (scriptSystem)
				scriptSystem->OnFixedUpdate(*this, FixedStep);
			if (physicsSystem)
				physicsSystem->OnFixedUpdate(*this, FixedStep);
			FixedTimeAccumulator -= FixedStep;
			++steps;
		}
		// Time beyond the cap is dropped so that a long stall does not snowball.
		if (steps == MaxFixedStepsPerFrame)
			FixedTimeAccumulator = 0.0f;
	}

	if (scriptSystem)
	{
		ScopedFrameTimer timer("Scene/Scripts");
		scriptSystem->OnUpdate(*this, ts);
	}

	if (flags & SceneUpdateFlags::UI)
	{
		ScopedFrameTimer timer("Scene/UI");
		UpdateUI();
	}

	if (physicsSystem)
	{
		ScopedFrameTimer timer("Scene/Physics");
		physicsSystem->OnUpdate(*this, ts);
	}

	if (flags & SceneUpdateFlags::Animations)
	{
		ScopedFrameTimer timer("Scene/Animations");
		UpdateAnimations(ts);
	}

	if (scripts)
	{
		UpdateSequenceDirectors(deltaTime);
		UpdateVisualScripts(deltaTime);
	}

	if ((flags & SceneUpdateFlags::Audio) && systems.Audio)
		systems.Audio->OnUpdate(*this, ts);

	// Comes last, so that the destroy requests queued during the frame are carried out after every
	// other update has run.
	if (scripts && systems.Scripts)
		systems.Scripts->CleanupDestroyedEntities();
}

}
