// Sequence directors: the clock, its wrap and end, and the four track kinds.
#include "AssetManager/AssetTestSupport.h"
#include "OneShotRecorder.h"
#include "ScriptMethodRecorder.h"

#include "Asset/AssetManager.h"
#include "Audio/AudioClip.h"
#include "Content/AnimationComponents.h"
#include "Content/Sequence.h"
#include "Scene/Components.h"
#include "Scene/Effects/SequenceTracks.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Scene/SceneSystem.h"

#include <gtest/gtest.h>

#include <optional>

namespace Zelvane::Testing {

namespace {
	constexpr AssetHandle SequenceHandle = 501;
	constexpr AssetHandle ClipHandle = 502;
	constexpr uint64_t TargetId = 77;

	class SequenceTest : public AssetTest
	{
	protected:
		void SetUp() override
		{
			// The base class comes first: it brings up the application, and the recorder has to
			// replace the script system that this installs.
			AssetTest::SetUp();
			Scripts.emplace();
			ASSERT_TRUE(Activate(RegistryText({})));
			AssetManager::CreateMemoryAssetWithHandle<AudioClip>(ClipHandle);
			Target = SceneRef->CreateEntityWithId(TargetId, "Target");
		}

		// A sequence of one track of the type, played by a director (looping or not).
		SequenceTrack& Play(float duration, bool loop, SequenceTrackType type, float speed = 1.0f)
		{
			// Fills in the target and clip whatever the track type, so callers add only the keys,
			// ranges or triggers. Finish with the returned track before adding another, because it
			// refers to an element of Current->Tracks, which may move as that grows.
			AssetManager::CreateMemoryAssetWithHandle<Sequence>(SequenceHandle);
			Current = AssetManager::GetAsset<Sequence>(SequenceHandle);
			Current->Duration = duration;
			SequenceTrack& track = Current->Tracks.emplace_back();
			track.Type = int32_t(type);
			track.Target = TargetId;
			track.AudioClip = ClipHandle;
			auto& director = SceneRef->CreateEntity("Director").AddComponent<SequenceDirectorComponent>();
			director.Sequence = SequenceHandle;
			director.Loop = loop;
			director.Speed = speed;
			return track;
		}
		// Gives the first director found, so a scene under test should hold just one. Each call
		// looks it up again.
		SequenceDirectorComponent& Director()
		{
			for (EntityId id : SceneRef->Registry.ViewOf<SequenceDirectorComponent>())
				return SceneRef->Registry.Get<SequenceDirectorComponent>(id);
			throw std::runtime_error("no director");
		}
		void Step(int frames, float dt)
		{
			for (int i = 0; i < frames; ++i)
				SceneRef->UpdateSequenceDirectors(dt);
		}

		Ref<Scene> SceneRef = Ref<Scene>::Create();
		Ref<Sequence> Current;
		Entity Target;
		OneShotRecorder Audio;
		std::optional<ScriptMethodRecorder> Scripts; // made after the application, which installs the real scripts
	};
}

// A trigger fires when the step moves the clock from before it to it or past it, so the start of a
// step is excluded and its end included. That is why 0 is missed in the first pass while 0.1 fires
// on a step ending at 0.1.
TEST_F(SequenceTest, TriggersCrossedPerFrameAcrossStartWrapAndEnd)
{
	// In the wrapping cases 1.95 + 0.1 = 2.05 becomes 0.05, and that step covers both the rest of
	// the old cycle and the start of the new one, 0 included. A trigger at 1.99 fires once there;
	// one at 0.03 fires in the first step and again after the wrap. Nine steps of 0.5 make 4.5,
	// which wraps at 2 and at 4 and ends at 0.5, so a trigger at 0 fires twice.
	const struct
	{
		const char* Name;
		float Duration;
		bool Loop;
		float Speed;
		std::vector<float> Steps;
		float Trigger;
		int Expected;
		float TimeAfter;
		bool PlayingAfter;
	} cases[] = {
		{ "a trigger at 0 is not crossed in the first pass", 2.0f, false, 1.0f, { 0.1f }, 0.0f, 0, 0.1f, true },
		{ "one at the first step's end is", 2.0f, false, 1.0f, { 0.1f }, 0.1f, 1, 0.1f, true },
		{ "a trigger at 0 is crossed at every wrap", 2.0f, true, 1.0f, std::vector<float>(9, 0.5f), 0.0f, 2, 0.5f, true },
		{ "a wrap crosses the end of the cycle", 2.0f, true, 1.0f, { 1.95f, 0.1f }, 1.99f, 1, 0.05f, true },
		{ "and its start, also passed in the first cycle", 2.0f, true, 1.0f, { 1.95f, 0.1f }, 0.03f, 2, 0.05f, true },
		{ "the end stops at Duration and fires a trigger there", 2.0f, false, 1.0f, { 1.95f, 0.1f, 0.1f }, 2.0f, 1, 2.0f, false },
		{ "Duration 0 never wraps or stops", 0.0f, true, 1.0f, { 5.0f, 5.0f }, 7.0f, 1, 10.0f, true },
		{ "speed 0 crosses nothing", 2.0f, false, 0.0f, { 0.5f, 0.5f }, 0.0f, 0, 0.0f, true },
		{ "a negative speed runs backwards crossing nothing", 2.0f, false, -1.0f, { 0.5f, 0.5f }, -0.5f, 0, -1.0f, true },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.Name);
		// A new scene per case leaves only one director for Director() to find. The target is made
		// again with the same id because tracks aim at it by id.
		SceneRef = Ref<Scene>::Create();
		Target = SceneRef->CreateEntityWithId(TargetId, "Target");
		Audio.Played.clear();
		Scripts->Calls.clear();
		Play(c.Duration, c.Loop, SequenceTrackType::Audio, c.Speed).AudioTriggers = { c.Trigger };
		SequenceTrack& events = Current->Tracks.emplace_back();
		events.Type = int32_t(SequenceTrackType::ScriptEvent);
		events.Target = TargetId;
		// Both events share the trigger time, so if the empty name fired, the call count would be
		// double the expected one.
		events.Events = { { c.Trigger, "OnCue" }, { c.Trigger, "" } };
		for (float dt : c.Steps)
			Step(1, dt);
		EXPECT_EQ(int(Audio.Played.size()), c.Expected);
		EXPECT_EQ(int(Scripts->Calls.size()), c.Expected) << "the empty name never fires";
		// The clock is a sum of float steps, so it is compared with a tolerance.
		EXPECT_NEAR(Director().Time, c.TimeAfter, 1e-5f);
		EXPECT_EQ(Director().Playing, c.PlayingAfter);
		EXPECT_TRUE(Director().Started);
	}
}

TEST_F(SequenceTest, OneShotsPlayTheClipAtFullVolumeAndNeutralPitchAndPan)
{
	// The first step covers 0 to 0.1 and so reaches only the trigger at 0.05.
	Play(2.0f, false, SequenceTrackType::Audio).AudioTriggers = { 0.05f, 0.5f };
	Step(1, 0.1f);
	ASSERT_EQ(Audio.Played.size(), 1u);
	EXPECT_EQ(Audio.Played[0].Clip, ClipHandle);
	EXPECT_EQ(Audio.Played[0].Volume, 1.0f);
	EXPECT_EQ(Audio.Played[0].Pitch, 1.0f);
	EXPECT_EQ(Audio.Played[0].Pan, 0.0f);

	Current->Tracks[0].AudioClip = 9999;
	// Runs the clock to about 0.6, past the trigger at 0.5, so the count stays at 1 because of the
	// clip and not because nothing was due.
	Step(5, 0.1f);
	EXPECT_EQ(Audio.Played.size(), 1u) << "a clip that does not load is skipped";
}

TEST_F(SequenceTest, ActivationIsWrittenEveryFrameFromTheRanges)
{
	// Both ends of a range count as inside: the target is active at 1.0 and at 2.0, and inactive
	// at 2.5 between the two ranges.
	Play(10.0f, false, SequenceTrackType::Activation).ActiveRanges = { { 1.0f, 2.0f }, { 3.0f, 4.0f } };
	const std::pair<float, bool> expected[] = { { 0.5f, false }, { 1.0f, true }, { 1.5f, true }, { 2.0f, true }, { 2.5f, false }, { 3.5f, true } };
	float time = 0.0f;
	for (const auto& [at, active] : expected)
	{
		// Starts each frame from the wrong value, so the check passes only if this very step wrote
		// the flag.
		Target.GetComponent<IDComponent>().Active = !active;
		Step(1, at - time);
		time = at;
		EXPECT_EQ(Target.GetComponent<IDComponent>().Active, active) << "at " << at;
	}
}

TEST_F(SequenceTest, TransformTracksKeyEachFieldAndLeaveUnkeyedOnesAlone)
{
	SequenceTrack& track = Play(4.0f, false, SequenceTrackType::Transform);
	track.Rotation = { { 0.0f, glm::vec3(0.0f) }, { 2.0f, glm::vec3(0, 2, 0) } };
	// The clock will be at 0.5, before this key, and the key's value applies all the same.
	track.Scale = { { 1.0f, glm::vec3(3.0f) } };
	Target.GetComponent<TransformComponent>().Translation = glm::vec3(9, 9, 9);
	Step(1, 0.5f);
	const auto& transform = Target.GetComponent<TransformComponent>();
	EXPECT_EQ(transform.Translation, glm::vec3(9, 9, 9)) << "no Position keys";
	// At 0.5 the clock is a quarter of the way from 0 to 2, and a quarter of 2 is 0.5.
	EXPECT_NEAR(transform.Rotation.y, 0.5f, 1e-6f);
	EXPECT_EQ(transform.Scale, glm::vec3(3.0f)) << "a single key holds for every time";
}

TEST_F(SequenceTest, TracksAimedAtNoEntityAndMissingSequencesAreSkipped)
{
	SequenceTrack& track = Play(4.0f, false, SequenceTrackType::Activation);
	track.Target = 12345;
	Step(1, 0.5f);
	EXPECT_TRUE(Target.GetComponent<IDComponent>().Active);

	Director().Sequence = 999;
	// With no sequence to play the clock must stand still, so its value is kept for comparison.
	const float time = Director().Time;
	Step(1, 0.5f);
	EXPECT_EQ(Director().Time, time);
}

TEST_F(SequenceTest, DirectorsStartOnceAndOnlyWithPlayOnStart)
{
	Play(1.0f, false, SequenceTrackType::Activation);
	Director().PlayOnStart = false;
	Step(3, 0.5f);
	EXPECT_FALSE(Director().Playing);
	EXPECT_EQ(Director().Time, 0.0f);

	// Steps taken with the option off do not use up the start, so turning it on later still works.
	// Three steps of 0.5 then pass the duration of 1, and the clock is held there.
	Director().PlayOnStart = true;
	Step(3, 0.5f);
	EXPECT_FALSE(Director().Playing) << "stopped at the end";
	Step(1, 0.5f);
	EXPECT_FALSE(Director().Playing) << "and never restarted";
	EXPECT_EQ(Director().Time, 1.0f);
}

TEST_F(SequenceTest, AnEventThatRemovesComponentsEndsNothingElse)
{
	SequenceTrack& track = Play(4.0f, false, SequenceTrackType::ScriptEvent);
	// Both events fall in the same step. The first one's callback removes a component from the
	// target while the director is still being updated, and the second must still fire.
	track.Events = { { 0.1f, "Remove" }, { 0.1f, "After" } };
	// Comes after the event track, so by the time it is applied the transform is already gone.
	SequenceTrack& move = Current->Tracks.emplace_back();
	move.Type = int32_t(SequenceTrackType::Transform);
	move.Target = TargetId;
	move.Position = { { 0.0f, glm::vec3(1, 2, 3) } };
	Scripts->OnCall = [&](const Entity& entity, const std::string& method) {
		if (method == "Remove")
			SceneRef->Registry.Remove<TransformComponent>(entity.GetHandle());
	};
	Step(1, 0.2f);
	EXPECT_EQ(Scripts->Calls, (std::vector<std::string>{ "Remove", "After" }));
	EXPECT_FALSE(Target.HasComponent<TransformComponent>()) << "the transform track found no component and moved on";
}

TEST(SequenceKeys, EvaluateTrackHoldsTheEndsAndInterpolatesBetween)
{
	const std::vector<SequenceKey> keys = { { 1.0f, glm::vec3(0.0f) }, { 3.0f, glm::vec3(2, 4, 6) }, { 3.0000001f, glm::vec3(9.0f) } };
	const glm::vec3 current(5.0f);
	// Without keys the current value comes back, which is how unkeyed fields keep what they have.
	EXPECT_EQ(EvaluateTrack({}, 2.0f, current), current);
	EXPECT_EQ(EvaluateTrack(keys, 0.0f, current), glm::vec3(0.0f));
	EXPECT_EQ(EvaluateTrack(keys, 9.0f, current), glm::vec3(9.0f));
	// Time 2 is halfway between the keys at 1 and 3, so the result is half of (2, 4, 6).
	EXPECT_EQ(EvaluateTrack(keys, 2.0f, current), glm::vec3(1, 2, 3));
	const std::vector<SequenceKey> close = { { 1.0f, glm::vec3(1.0f) }, { 1.0000001f, glm::vec3(2.0f) }, { 5.0f, glm::vec3(3.0f) } };
	EXPECT_EQ(EvaluateTrack(close, 1.00000005f, current), glm::vec3(1.0f)) << "keys closer than 1e-6 give the earlier value";
}

}
