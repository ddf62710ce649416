/*
 * Plays the sequences of the scene's directors. Each frame a playing director's clock moves on and
 * its sequence's tracks are applied to the entities they name. Activation and transform tracks are
 * set from the current time, while sounds and script events fire when the clock passes over their
 * moment, which takes both the previous and the current time. Scripts can change the scene during
 * the walk, so it goes over copied ids.
 */
#include "Scene/Scene.h"

#include "Asset/AssetManager.h"
#include "Content/AnimationComponents.h"
#include "Scene/Components.h"
#include "Scene/Effects/SequenceTracks.h"
#include "Scene/Entity.h"
#include "Scene/SceneSystem.h"
#include "Utils/KeyframeTrack.h"

#include <algorithm>
#include <cmath>

namespace Zelvane {

namespace {
	// The span of sequence time one director's frame passed over.
	struct Crossing
	{
		float Previous;
		float Current;
		float Duration;
		bool Wrapped;

		bool Crossed(float m) const
		{
			// With a Duration of 5, a step from 4.9 to 0.2 fires moments at 4.95, 5.0, 0.0 and
			// 0.1, but not one at 3.0. Previous itself is left out because the frame before
			// covered it.
			if (Wrapped)
				return (Previous < m && m <= Duration) || (0.0f <= m && m <= Current);
			return Previous < m && m <= Current;
		}
	};

	// Advances the director's clock, wrapping or stopping it at the sequence's end.
	Crossing Advance(SequenceDirectorComponent& director, float duration, float deltaTime)
	{
		director.PreviousTime = director.Time;
		director.Time += deltaTime * director.Speed;
		bool wrapped = false;
		if (duration > 0.0f && director.Time >= duration)
		{
			if (director.Loop)
			{
				// The overshoot is kept, so looping does not lose time.
				director.Time = std::fmod(director.Time, duration);
				wrapped = true;
			}
			else
			{
				// Stopping exactly on the end still applies this frame's tracks there, and a
				// moment placed at the very end is crossed.
				director.Time = duration;
				director.Playing = false;
			}
		}
		return { director.PreviousTime, director.Time, duration, wrapped };
	}

	// Reused from frame to frame; main thread only.
	std::vector<EntityId> s_Directors;

	bool InRanges(const std::vector<SequenceRange>& ranges, float time)
	{
		// Both ends count as inside. Without ranges the answer is false, so the target is switched
		// off.
		return std::any_of(ranges.begin(), ranges.end(), [&](const SequenceRange& range) { return range.Start <= time && time <= range.End; });
	}
}

glm::vec3 EvaluateTrack(const std::vector<SequenceKey>& keys, float t, const glm::vec3& current)
{
	if (keys.empty())
		return current;
	return InterpolateKeys(keys, t, [](const SequenceKey& key) { return key.Value; });
}

void Scene::UpdateSequenceDirectors(float deltaTime)
{
	// Event tracks run scripts, which may add or remove components: walk ids, fetch again after each call.
	s_Directors.clear();
	if (const ComponentPool<SequenceDirectorComponent>* pool = Registry.GetPool<SequenceDirectorComponent>())
		s_Directors.assign(pool->Packed().rbegin(), pool->Packed().rend());
	SceneScriptSystem* scripts = SceneSystems::Get().Scripts;
	SceneSystem* audio = SceneSystems::Get().Audio;

	for (EntityId id : s_Directors)
	{
		SequenceDirectorComponent* director = Registry.Valid(id) ? Registry.TryGet<SequenceDirectorComponent>(id) : nullptr;
		if (!director || !director->Enabled || !IsActiveInHierarchy(id))
			continue;
		// Started limits this to one time: a director stopped later is not set going again.
		if (director->PlayOnStart && !director->Started)
		{
			director->Playing = true;
			director->Started = true;
			director->Time = 0.0f;
			director->PreviousTime = -1.0f;
		}
		if (!director->Playing || director->Sequence == 0)
			continue;
		const Ref<Sequence> sequence = AssetManager::GetAsset<Sequence>(director->Sequence);
		if (!sequence)
			continue;
		const Crossing crossing = Advance(*director, sequence->Duration, deltaTime);
		// Copied before the tracks run, since a script event may remove the director and leave the
		// pointer dangling.
		const float time = director->Time;

		for (const SequenceTrack& track : sequence->Tracks)
		{
			// Looked up for each track, because an earlier track's event may have destroyed the
			// entity.
			Entity target = GetEntityByUUID(track.Target);
			if (!target)
				continue;
			switch (SequenceTrackType(track.Type))
			{
				case SequenceTrackType::Activation:
					if (IDComponent* idComponent = Registry.TryGet<IDComponent>(target.GetHandle()))
						idComponent->Active = InRanges(track.ActiveRanges, time);
					break;
				case SequenceTrackType::Transform:
					if (TransformComponent* transform = Registry.TryGet<TransformComponent>(target.GetHandle()))
					{
						// A channel without keys returns the current value passed in, so it leaves
						// that part of the transform alone.
						transform->Translation = EvaluateTrack(track.Position, time, transform->Translation);
						transform->Rotation = EvaluateTrack(track.Rotation, time, transform->Rotation);
						transform->Scale = EvaluateTrack(track.Scale, time, transform->Scale);
					}
					break;
				case SequenceTrackType::Audio:
					for (float trigger : track.AudioTriggers)
						if (crossing.Crossed(trigger))
							if (audio)
								audio->PlayOneShot(track.AudioClip, 1.0f, 1.0f, 0.0f);
					break;
				case SequenceTrackType::ScriptEvent:
					for (const SequenceEvent& event : track.Events)
						if (scripts && !event.FunctionName.empty() && crossing.Crossed(event.Time))
						{
							scripts->InvokeScriptMethod(*this, target.GetHandle(), event.FunctionName, {});
							// The script may have destroyed its own target. The break ends this
							// track's events only; the next track goes on.
							if (!Registry.Valid(target.GetHandle()))
								break;
						}
					break;
				default:
					break;
			}
		}
	}
}

}
