/*
 * Checks how a scene's audio components turn into playing sounds, using a manager that records
 * what it is asked for. Tests set up entities first, then call OnAudioStart, which creates and
 * starts the sounds, and then OnUpdateAudio, which pushes component values, positions and the
 * listener pose into them. Results are read from the sound itself or from the manager's lists,
 * such as Created, Removed and Listener. Velocities come from positions remembered between
 * updates, so the number of updates and their time steps affect what a test sees.
 */
#include "Audio/SceneAudioFixture.h"
#include "SceneSystems/SceneAudio.h"

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {

using SceneAudio = SceneAudioTest;

TEST_F(SceneAudio, RuntimeStartPlaysOnlyTheSourcesThatPlayOnAwake)
{
	// The one source that meets every condition. Each of those up to entity 8 fails a single one,
	// so a wrongly created sound points to the check that let it through.
	Source(1);
	Source(2, { .PlayOnAwake = false });
	Source(3, { .Enabled = false });
	m_Scene->SetEntityActive(Source(4).GetHandle(), false);
	Source(5, { .Clip = MixerHandle }); // not a clip
	Source(6, { .Clip = 999 });         // unknown
	m_Scene->CreateEntityWithId(UUID(8)).AddComponent<AudioSourceComponent>(); // clip 0
	// Entity 9 came over from the previous scene with its sound still running. Starting audio must
	// keep that very sound and not create a second one.
	m_Scene->CarriedInEntities = { 9 };
	Ref<Sound> carried = m_Audio->CreateSource(9, "tone.wav", 0, nullptr);
	carried->Play();
	m_Audio->CreateSource(10, "tone.wav", 0, nullptr); // a previous scene's source
	Source(9);
	// Forgets the two sounds made by hand above, so the list shows just what OnAudioStart creates.
	m_Audio->Created.clear();

	// Written in full because the alias above gives the name SceneAudio to the fixture within this
	// namespace.
	Zelvane::SceneAudio::OnAudioStart(*m_Scene);
	ASSERT_EQ(m_Audio->Kept.size(), 1u);
	EXPECT_EQ(m_Audio->Kept[0], (UUIDSet{ 9 }));
	EXPECT_EQ(m_Audio->Created, std::vector<uint64_t>{ 1 });
	ASSERT_TRUE(SoundOf(1));
	EXPECT_TRUE(SoundOf(1)->IsPlaying());
	EXPECT_EQ(SoundOf(9), carried.Raw());
	EXPECT_TRUE(carried->IsPlaying());
	EXPECT_FALSE(SoundOf(10));
	EXPECT_FALSE(Zelvane::SceneAudio::State(*m_Scene).ListenerHasPrevious);
}

TEST_F(SceneAudio, SettingsArePushedFor2DAnd3DSources)
{
	// Mute is pushed as volume 0, and a pitch of 100 is limited to 16. The maximum distance of 3
	// must not reach a 2D sound.
	Entity flat = Source(1, { .Mute = true, .Loop = true, .Volume = 0.3f, .Pitch = 100.0f, .StereoPan = -0.5f, .MaxDistance = 3.0f });
	// Pan belongs to 2D sounds, so the 0.7 given here is expected to arrive as 0.
	Entity spatial = Source(2, { .Volume = 0.8f, .StereoPan = 0.7f, .Is3D = true, .MinDistance = 2.0f, .MaxDistance = 9.0f, .RolloffMode = 1, .DopplerLevel = 0.5f });
	// Rolloff mode 5 is no known mode and falls back to inverse attenuation.
	Entity inverse = Source(3, { .Is3D = true, .RolloffMode = 5 });
	Zelvane::SceneAudio::OnAudioStart(*m_Scene);

	const Sound& a = *SoundOf(1);
	EXPECT_EQ(a.GetVolume(), 0.0f);
	EXPECT_EQ(a.GetSettings().Pitch, 16.0f);
	EXPECT_EQ(a.GetSettings().Pan, -0.5f);
	EXPECT_TRUE(a.IsLooping());
	EXPECT_EQ(a.GetSettings().MaxDistance, SoundSpatialSettings{}.MaxDistance); // 2D: distances untouched

	const SoundSpatialSettings b = SoundOf(2)->GetSettings();
	EXPECT_EQ(SoundOf(2)->GetVolume(), 0.8f);
	EXPECT_EQ(b.Pan, 0.0f);
	EXPECT_EQ(b.Attenuation, AttenuationModel::Linear);
	EXPECT_EQ(b.MinDistance, 2.0f);
	EXPECT_EQ(b.MaxDistance, 9.0f);
	EXPECT_EQ(b.Doppler, 0.5f);
	EXPECT_EQ(SoundOf(3)->GetSettings().Attenuation, AttenuationModel::Inverse);

	// The component stays the authority: each update pushes it again.
	Settings(flat).Mute = false;
	Settings(spatial).Volume = 0.25f;
	Zelvane::SceneAudio::OnUpdateAudio(*m_Scene, { 0.016f });
	// Muting left the component's own volume alone, so unmuting brings back 0.3.
	EXPECT_EQ(SoundOf(1)->GetVolume(), 0.3f);
	EXPECT_EQ(SoundOf(2)->GetVolume(), 0.25f);
	(void)inverse;
}

TEST_F(SceneAudio, SourcesPlayIntoTheirMixerGroup)
{
	// Group 7 exists in the mixer. Each source after this one breaks one part of the route,
	// through an unknown group, a handle that is no mixer or no mixer at all, and keeps a null
	// output.
	Source(1, { .OutputMixer = MixerHandle, .OutputGroup = 7 });
	Source(2, { .OutputMixer = MixerHandle, .OutputGroup = 8 });
	Source(3, { .OutputMixer = ClipHandle, .OutputGroup = 7 }); // not a mixer
	Source(4, { .OutputMixer = 0, .OutputGroup = 7 });
	Zelvane::SceneAudio::OnAudioStart(*m_Scene);
	AudioNode* group = m_Audio->GetMixerGroupNode(MixerHandle, 7);
	ASSERT_NE(group, nullptr);
	EXPECT_EQ(SoundOf(1)->GetOutput(), group);
	for (uint64_t id : { 2, 3, 4 })
		EXPECT_EQ(SoundOf(id)->GetOutput(), nullptr) << id;
	EXPECT_FALSE(m_Audio->IsMixerLoaded(ClipHandle));
}

TEST_F(SceneAudio, ListenerComesFromTheListenerThenThePrimaryCamera)
{
	Source(1);
	Zelvane::SceneAudio::OnAudioStart(*m_Scene);
	Zelvane::SceneAudio::OnUpdateAudio(*m_Scene, { 0.5f });
	EXPECT_TRUE(m_Audio->Listener.empty()); // neither: the pose is kept
	EXPECT_FALSE(Zelvane::SceneAudio::State(*m_Scene).ListenerHasPrevious);

	Entity camera = m_Scene->CreateEntity("Camera");
	camera.AddComponent<CameraComponent>();
	camera.GetComponent<TransformComponent>().Translation = { 1, 2, 3 };
	Entity ear = m_Scene->CreateEntity("Ear");
	// Disabled for now, so the camera supplies the pose although a listener exists.
	ear.AddComponent<AudioListenerComponent>().Enabled = false;
	ear.GetComponent<TransformComponent>().Translation = { 5, 0, 0 };
	ear.GetComponent<TransformComponent>().Rotation = { 0, 3.14159265f * 0.5f, 0 };
	Zelvane::SceneAudio::OnUpdateAudio(*m_Scene, { 0.5f });
	ASSERT_EQ(m_Audio->Listener.size(), 1u);
	EXPECT_EQ(m_Audio->Listener[0].Position, glm::vec3(1, 2, 3));
	EXPECT_EQ(m_Audio->Listener[0].Velocity, glm::vec3(0));

	ear.GetComponent<AudioListenerComponent>().Enabled = true;
	// Camera and listener share one remembered position, so switching between them counts as
	// movement.
	Zelvane::SceneAudio::OnUpdateAudio(*m_Scene, { 0.5f });
	const RecordingAudioManager::ListenerCall& call = m_Audio->Listener.back();
	EXPECT_EQ(call.Position, glm::vec3(5, 0, 0));
	EXPECT_NEAR(call.Direction.x, 1.0f, 1e-5f); // the entity's +Z turned a quarter about Y
	EXPECT_NEAR(call.Up.y, 1.0f, 1e-5f);
	EXPECT_NEAR(glm::length(call.Velocity - glm::vec3(8, -4, -6)), 0.0f, 1e-4f); // (5,0,0)-(1,2,3) over 0.5 s

	ear.GetComponent<TransformComponent>().Translation = { 6, 0, 0 };
	// The ear moved by 1, but a zero step must give zero velocity instead of a division by zero.
	Zelvane::SceneAudio::OnUpdateAudio(*m_Scene, { 0.0f });
	EXPECT_EQ(m_Audio->Listener.back().Velocity, glm::vec3(0));
}

TEST_F(SceneAudio, InactiveEntitysSourceIsRemovedAndDisabledOnesKeepPlaying)
{
	Entity gone = Source(1);
	Entity disabled = Source(2);
	Zelvane::SceneAudio::OnAudioStart(*m_Scene);
	// Enabled decides whether a source starts. Turning it off later neither stops the sound nor
	// keeps new settings from reaching it, whereas making the entity inactive removes the sound.
	Settings(disabled).Enabled = false;
	Settings(disabled).Volume = 0.5f;
	m_Scene->SetEntityActive(gone.GetHandle(), false);
	Zelvane::SceneAudio::OnUpdateAudio(*m_Scene, { 0.016f });
	EXPECT_EQ(m_Audio->Removed, std::vector<uint64_t>{ 1 });
	EXPECT_FALSE(SoundOf(1));
	ASSERT_TRUE(SoundOf(2));
	EXPECT_TRUE(SoundOf(2)->IsPlaying());
	EXPECT_EQ(SoundOf(2)->GetVolume(), 0.5f);

	m_Scene->SetEntityActive(gone.GetHandle(), true); // nothing brings it back by itself
	Zelvane::SceneAudio::OnUpdateAudio(*m_Scene, { 0.016f });
	EXPECT_FALSE(SoundOf(1));
}

TEST_F(SceneAudio, SpatialSourcesArePlacedAndConed)
{
	Entity moving = Source(1, { .Is3D = true, .Spread = 90.0f });
	Entity plain = Source(2, { .StereoPan = 1.0f, .Is3D = true });
	Zelvane::SceneAudio::OnAudioStart(*m_Scene);
	moving.GetComponent<TransformComponent>().Translation = { 0, 0, -2 };
	Zelvane::SceneAudio::OnUpdateAudio(*m_Scene, { 0.5f });
	SoundSpatialSettings s = SoundOf(1)->GetSettings();
	EXPECT_EQ(s.Position, glm::vec3(0, 0, -2));
	EXPECT_EQ(s.Velocity, glm::vec3(0)); // no previous position yet
	// The spread is the full angle of the cone: 90 degrees give an outer angle of about 1.571
	// radians and an inner one of half that, 0.785.
	EXPECT_NEAR(s.ConeInner, 90.0f * 0.017453292f * 0.5f, 1e-6f);
	EXPECT_NEAR(s.ConeOuter, 90.0f * 0.017453292f, 1e-6f);
	EXPECT_EQ(s.ConeOuterGain, 0.25f);
	EXPECT_EQ(s.Direction, glm::vec3(0, 0, 1));
	// With no spread set, the inner cone is the full circle and the outer gain is 1, so direction
	// has no effect on loudness.
	EXPECT_EQ(SoundOf(2)->GetSettings().ConeInner, 6.2831855f);
	EXPECT_EQ(SoundOf(2)->GetSettings().ConeOuterGain, 1.0f);
	EXPECT_EQ(SoundOf(2)->GetSettings().Pan, 0.0f);

	moving.GetComponent<TransformComponent>().Translation = { 0, 0, -4 };
	Zelvane::SceneAudio::OnUpdateAudio(*m_Scene, { 0.5f });
	// Moved from z -2 to -4 in half a second, so -2 / 0.5 = -4.
	EXPECT_EQ(SoundOf(1)->GetSettings().Velocity, glm::vec3(0, 0, -4));
	EXPECT_TRUE(Settings(moving).HasLastPosition);
	Zelvane::SceneAudio::OnUpdateAudio(*m_Scene, { 0.0f });
	EXPECT_EQ(SoundOf(1)->GetSettings().Velocity, glm::vec3(0));
	(void)plain;
}

TEST_F(SceneAudio, BinauralSourcesGetTheirDirectionAndTheScenesAttenuation)
{
	m_Audio->SetOutputMode(2);
	Entity ear = m_Scene->CreateEntity("Ear");
	ear.AddComponent<AudioListenerComponent>();
	// With the listener turned to face -Z and up along +Y, its left is -X, where the first source
	// sits.
	ear.GetComponent<TransformComponent>().Rotation = { 0, 3.14159265f, 0 }; // facing -Z
	Entity left = Source(1, { .Volume = 0.8f, .Is3D = true, .MinDistance = 1.0f, .MaxDistance = 10.0f });
	Entity linear = Source(2, { .Is3D = true, .MinDistance = 2.0f, .MaxDistance = 6.0f, .RolloffMode = 1 });
	Entity tiny = Source(3, { .Is3D = true, .MinDistance = 0.0f, .MaxDistance = 0.0f });
	left.GetComponent<TransformComponent>().Translation = { -4, 0, 0 };
	linear.GetComponent<TransformComponent>().Translation = { 0, 0, -5 };
	tiny.GetComponent<TransformComponent>().Translation = { 0, 1, 0 };
	Zelvane::SceneAudio::OnAudioStart(*m_Scene);
	for (uint64_t id : { 1, 2, 3 })
		EXPECT_TRUE(m_Audio->HasBinauralNode(id)) << id;
	Zelvane::SceneAudio::OnUpdateAudio(*m_Scene, { 0.016f });

	ASSERT_EQ(m_Audio->Directions.size(), 3u);
	// Listener -> source: to the listener's left.
	EXPECT_NEAR(glm::length(m_Audio->Directions[1] - glm::vec3(-1, 0, 0)), 0.0f, 1e-4f);
	// Inverse rolloff: the minimum distance 1 over the actual distance 4, times the volume 0.8,
	// gives 0.2.
	EXPECT_NEAR(SoundOf(1)->GetVolume(), 0.8f * 1.0f / 4.0f, 1e-5f);
	// Linear rolloff: at distance 5 between 2 and 6, one quarter of the range is left, so 0.25.
	EXPECT_NEAR(SoundOf(2)->GetVolume(), (6.0f - 5.0f) / (6.0f - 2.0f), 1e-5f);
	// Zero distances are raised to 0.0001 and 0.0002. The real distance of 1 is then limited to
	// the maximum, which gives 0.5 and no division by zero.
	EXPECT_NEAR(SoundOf(3)->GetVolume(), 0.0001f / 0.0002f, 1e-3f);
	// The scene has already worked the distance into the volume, so the sound's own spatialization
	// has to be off or it would be applied twice.
	EXPECT_FALSE(SoundOf(1)->GetSettings().Spatialization);

	// Rendered alone: the left ear hears more.
	Settings(linear).Mute = Settings(tiny).Mute = true;
	// The mutes reach the sounds through this update, so it has to come before the rendering.
	Zelvane::SceneAudio::OnUpdateAudio(*m_Scene, { 0.016f });
	std::vector<float> out;
	m_Audio->GetEngine().Render(10, out);
	EXPECT_GT(Rms(Channel(out, 2, 0, 2 * TestQuantum)), 1.5f * Rms(Channel(out, 2, 1, 2 * TestQuantum)));

	Settings(left).Is3D = false;
	Zelvane::SceneAudio::OnUpdateAudio(*m_Scene, { 0.016f });
	// A source that stops being 3D gives up its binaural node on the next update, without a
	// restart.
	EXPECT_FALSE(m_Audio->HasBinauralNode(1));
	EXPECT_FALSE(m_Audio->Binaural.back().Want3D && m_Audio->Binaural.back().Entity == 1);
}

}
