/*
 * Advances a scene by one frame, with flags choosing which systems take part. Scripts and physics
 * first share a fixed-step loop, then come the per-frame scripts, UI, navigation agents, animation
 * and audio. Animation runs after the scripts, so it sees what they changed this frame. Destroyed
 * script entities are cleaned up last.
 */
#include "ECS/Scene.h"

#include "Core/Profiling.h"
#include "ECS/DebugDraw.h"
#include "ECS/Entity.h"
#include "Scripting/ScriptEngine.h"

namespace Zelvane {

namespace {
	constexpr float FixedStep = 1.0f / 60.0f;
	// At most 5/60 of a second is simulated in one frame.
	constexpr int MaxFixedStepsPerFrame = 5;
}

void Scene::UpdateScene(Timestep ts, uint32_t flags)
{
	const float deltaTime = ts.DeltaTime;
	const bool scripts = flags & SceneUpdateFlags::Scripts;
	const bool physics = flags & SceneUpdateFlags::Physics;
	// This reference keeps the scene alive throughout the update, whatever the scripts release.
	Ref<Scene> self(this);

	// Scripts see their entities alive until the end of the frame; ids destroyed earlier in a pass are skipped.
	auto forEachScripted = [&](auto&& call) {
		// Entities that gain a script during a pass are not in its snapshot and wait for the next
		// pass.
		for (EntityId id : SnapshotScriptEntities())
		{
			if (Registry.Valid(id) && Registry.Has<ScriptComponent>(id))
				call(Entity(id, self));
		}
	};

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
		FixedTimeAccumulator += deltaTime;
		int steps = 0;
		// With an empty accumulator, a frame of 0.04 s runs two steps and carries about 0.0067 s
		// over to the next frame.
		while (FixedTimeAccumulator >= FixedStep && steps < MaxFixedStepsPerFrame)
		{
			if (scripts)
				forEachScripted([](Entity entity) { ScriptEngine::OnFixedUpdateEntity(entity, FixedStep); });
			if (physics)
			{
				// Checked in every step, since the scripts just run may have created bodies that
				// this step should simulate.
				if (NewRigidBodiesPending)
					AddNewRigidBodies();
				DoPhysics(FixedStep);
				Do3DPhysics(FixedStep);
			}
			FixedTimeAccumulator -= FixedStep;
			++steps;
		}
		// Time beyond the cap is dropped so that a long stall does not snowball.
		if (steps == MaxFixedStepsPerFrame)
			FixedTimeAccumulator = 0.0f;
	}

	if (scripts)
	{
		ZV_PROFILE_SCOPE("Scene::UpdateScene -> ScriptEngine::OnUpdateEntity");
		ScopedFrameTimer timer("Scene/Scripts");
		forEachScripted([ts](Entity entity) { ScriptEngine::OnUpdateEntity(entity, ts); });
	}

	if (flags & SceneUpdateFlags::UI)
	{
		ScopedFrameTimer timer("Scene/UI");
		UpdateUI();
	}

	if (physics)
	{
		ScopedFrameTimer timer("Scene/Physics");
		UpdateNavAgents(ts);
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

	if (flags & SceneUpdateFlags::Audio)
		OnUpdateAudio(ts);

	if (scripts)
		ScriptEngine::CleanupDestroyedEntities();
}

}
