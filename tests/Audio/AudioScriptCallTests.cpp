/*
 * Drives the native functions that scripts call for audio and checks their effect on the
 * components, the sounds and the audio manager. The fixture puts a scene into the script engine's
 * context, and the calls find entities there by number. Tests create entities with Source, act
 * through the script calls, then look at the sound with SoundOf or at what the recording manager
 * wrote down.
 */
#include "SceneAudioFixture.h"

#include "Asset/AssetManager.h"
#include "Scripting/ScriptCalls.gen.h"
#include "Scripting/ScriptEngine.h"

using namespace Zelvane;
using namespace Zelvane::Testing;
using namespace Zelvane::ScriptCalls;

namespace {

// The script scene without the .NET host: the engine's state is made, its host is not found.
class AudioScriptCalls : public SceneAudioTest
{
protected:
	void SetUp() override
	{
		SceneAudioTest::SetUp();
		// Init has to come before the scene context is set, and the base SetUp before both because
		// it creates m_Scene.
		ScriptEngine::Init({});
		ScriptEngine::SetSceneContext(m_Scene);
	}
	void TearDown() override
	{
		// The context is cleared first, since the base TearDown releases the scene it points to.
		ScriptEngine::SetSceneContext(nullptr);
		SceneAudioTest::TearDown();
	}
};

TEST_F(AudioScriptCalls, PlayCreatesOnceAndRestarts)
{
	Source(1, { .Volume = 0.5f, .Pitch = 2.0f, .StereoPan = 0.5f, .Is3D = true });
	AudioSourceComponent_Play(1);
	Sound* sound = SoundOf(1);
	ASSERT_TRUE(sound);
	EXPECT_TRUE(AudioSourceComponent_IsPlaying(1));
	EXPECT_EQ(sound->GetVolume(), 0.5f);
	EXPECT_EQ(sound->GetSettings().Pitch, 2.0f);
	// The component asks for a pan of 0.5 but is also 3D, and the sound of a 3D source is left
	// centred.
	EXPECT_EQ(sound->GetSettings().Pan, 0.0f);
	EXPECT_TRUE(sound->GetSettings().Spatialization);
	AudioSourceComponent_Play(1);
	EXPECT_EQ(SoundOf(1), sound); // no second copy
	// The manager records each creation request, so a single entry shows that the second Play
	// reused the sound instead of asking for another.
	EXPECT_EQ(m_Audio->Created, std::vector<uint64_t>{ 1 });
}

TEST_F(AudioScriptCalls, MissingThingsGiveTheFallbacks)
{
	// Four ways to have nothing to play: entity 2 is disabled, 3 has a handle that is no clip, 4
	// has no audio component, and 99 does not exist. Pause, UnPause and Stop must accept all of
	// them.
	Source(2, { .Enabled = false });
	Source(3, { .Clip = MixerHandle }); // a handle of another kind is no clip
	m_Scene->CreateEntityWithId(UUID(4));
	for (uint64_t id : { 2, 3, 4, 99 })
	{
		AudioSourceComponent_Play(id);
		EXPECT_FALSE(SoundOf(id)) << id;
		EXPECT_FALSE(AudioSourceComponent_IsPlaying(id));
		AudioSourceComponent_Stop(id);
		AudioSourceComponent_Pause(id);
		AudioSourceComponent_UnPause(id);
	}
	// Pitch falls back to 1 while volume and clip fall back to 0.
	EXPECT_EQ(AudioSourceComponent_GetPitch(4), 1.0f);
	EXPECT_EQ(AudioSourceComponent_GetVolume(4), 0.0f);
	EXPECT_EQ(AudioSourceComponent_GetClip(4), 0u);
	EXPECT_FALSE(AudioSourceComponent_GetMute(99));
	EXPECT_FALSE(AudioSourceComponent_GetLoop(99));
	// A setter on an unknown entity must simply return; there is no value to check afterwards.
	AudioSourceComponent_SetVolume(99, 1.0f);

	// Without a scene, even an entity that has the component yields the fallback.
	ScriptEngine::SetSceneContext(nullptr);
	EXPECT_EQ(AudioSourceComponent_GetPitch(2), 1.0f);
}

TEST_F(AudioScriptCalls, SettersStoreAsGivenAndPushToTheSound)
{
	Entity entity = Source(1);
	AudioSourceComponent_Play(1);
	AudioSourceComponent_SetPitch(1, 100.0f);
	EXPECT_EQ(AudioSourceComponent_GetPitch(1), 100.0f);
	// The component keeps the 100 that was given, while the sound's pitch is limited to 16.
	// Reading the pitch back therefore doesn't tell what is heard.
	EXPECT_EQ(SoundOf(1)->GetSettings().Pitch, 16.0f);

	AudioSourceComponent_SetMute(1, true);
	EXPECT_EQ(SoundOf(1)->GetVolume(), 0.0f);
	AudioSourceComponent_SetVolume(1, 0.7f); // muted: only the component changes
	EXPECT_EQ(AudioSourceComponent_GetVolume(1), 0.7f);
	EXPECT_EQ(SoundOf(1)->GetVolume(), 0.0f);
	// Unmuting pushes the component's current volume, so the 0.7 set during the mute takes effect
	// now.
	AudioSourceComponent_SetMute(1, false);
	EXPECT_EQ(SoundOf(1)->GetVolume(), 0.7f);
	AudioSourceComponent_SetVolume(1, 3.0f); // volume is never clamped
	EXPECT_EQ(SoundOf(1)->GetVolume(), 3.0f);

	AudioSourceComponent_SetLoop(1, true);
	EXPECT_TRUE(AudioSourceComponent_GetLoop(1));
	EXPECT_TRUE(SoundOf(1)->IsLooping());
	EXPECT_TRUE(Settings(entity).Loop);
}

TEST_F(AudioScriptCalls, SetClipDropsTheSourceOnlyForANewHandle)
{
	Source(1);
	AudioSourceComponent_Play(1);
	Sound* sound = SoundOf(1);
	// Setting the handle it already has must not interrupt playback, so the same sound object is
	// still there and still playing.
	AudioSourceComponent_SetClip(1, ClipHandle);
	EXPECT_EQ(SoundOf(1), sound);
	EXPECT_TRUE(AudioSourceComponent_IsPlaying(1));

	// No asset has handle 777, yet the component stores it, and the old sound is dropped at once
	// rather than at the next Play.
	AudioSourceComponent_SetClip(1, 777);
	EXPECT_EQ(AudioSourceComponent_GetClip(1), 777u);
	EXPECT_FALSE(SoundOf(1));
	EXPECT_FALSE(AudioSourceComponent_IsPlaying(1));
	AudioSourceComponent_UnPause(1); // nothing to act on
	AudioSourceComponent_SetClip(1, ClipHandle);
	AudioSourceComponent_Play(1);
	EXPECT_TRUE(AudioSourceComponent_IsPlaying(1));
}

TEST_F(AudioScriptCalls, TransportActsOnTheSourceAlone)
{
	Entity entity = Source(1);
	AudioSourceComponent_Play(1);
	// Disabled directly on the component, not through a call. Pause, UnPause and Stop still reach
	// the existing sound, whereas Play on a disabled source creates none, as entity 2 shows above.
	Settings(entity).Enabled = false;
	AudioSourceComponent_Pause(1);
	EXPECT_FALSE(AudioSourceComponent_IsPlaying(1));
	AudioSourceComponent_UnPause(1);
	EXPECT_TRUE(AudioSourceComponent_IsPlaying(1));
	AudioSourceComponent_Stop(1);
	EXPECT_FALSE(AudioSourceComponent_IsPlaying(1));
	EXPECT_TRUE(SoundOf(1)); // stop never removes the source
}

TEST_F(AudioScriptCalls, OneShotsUseTheComponentsSettings)
{
	Entity entity = Source(1, { .Volume = 0.8f, .Pitch = 0.5f, .StereoPan = -0.25f });
	// Clip 0 stands for the component's own clip, and the scale multiplies its volume: 0.8 * 0.5 =
	// 0.4. Pitch and pan are taken over unchanged.
	AudioSourceComponent_PlayOneShot(1, 0, 0.5f);
	ASSERT_EQ(m_Audio->GetOneShots().size(), 1u);
	const Sound& shot = *m_Audio->GetOneShots()[0];
	EXPECT_NEAR(shot.GetVolume(), 0.4f, 1e-6f);
	EXPECT_EQ(shot.GetSettings().Pitch, 0.5f);
	EXPECT_EQ(shot.GetSettings().Pan, -0.25f);
	EXPECT_FALSE(AudioSourceComponent_IsPlaying(1)); // the source itself never started
	EXPECT_FALSE(SoundOf(1));

	Settings(entity).Mute = true;
	AudioSourceComponent_PlayOneShot(1, ClipHandle, 1.0f);
	// A muted source still adds its one-shot to the list, only at volume 0.
	EXPECT_EQ(m_Audio->GetOneShots()[1]->GetVolume(), 0.0f);
	AudioSourceComponent_PlayOneShot(1, MixerHandle, 1.0f); // not a clip
	// Neither the mixer handle nor the disabled source adds a shot, so the count stays at 2.
	Settings(entity).Enabled = false;
	AudioSourceComponent_PlayOneShot(1, 0, 1.0f);
	EXPECT_EQ(m_Audio->GetOneShots().size(), 2u);
}

TEST_F(AudioScriptCalls, GlobalMembersReachTheManager)
{
	Ref<AudioMixer> mixer = AssetManager::GetAsset<AudioMixer>(MixerHandle);
	ASSERT_TRUE(mixer);
	mixer->ExposedParameters = { { "Music", 7, 0 } };
	mixer->Snapshots = { { "Calm", { { 7, -12.0f } } } };
	// The parameter and snapshot calls carry only a name, so the manager has to hold this mixer
	// before they can find anything.
	m_Audio->EnsureMixer(mixer);
	Audio_SetMixerParameter(Coral::ScopedString("Music"), -3.0f);
	// Both calls write into the mixer asset itself: first -3 through the parameter, then -12 from
	// the snapshot.
	EXPECT_EQ(mixer->Groups[0].VolumeDB, -3.0f);
	Audio_SetSnapshot(Coral::ScopedString("Calm"));
	EXPECT_EQ(mixer->Groups[0].VolumeDB, -12.0f);
	// The mode comes back exactly as given, without a range check.
	Audio_SetOutputMode(42);
	EXPECT_EQ(Audio_GetOutputMode(), 42);
}

}
