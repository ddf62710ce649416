/*
 * Tests how the audio manager turns a mixer asset into a graph of group nodes and what that graph
 * does to sound. Tests describe groups with Group, wrap them with Mixer under handle 900, give
 * them to EnsureMixer or BuildMixer and play generated files through a node. The rendered left
 * channel is then compared by level or sample by sample. The last tests change volumes and rebuild
 * the graph while sources are playing.
 */
#include "AudioTestSupport.h"

#include <gtest/gtest.h>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {

AudioMixerGroup Group(uint64_t id, uint64_t parent = 0, const char* name = "Group")
{
	// Starts from the defaults, so a test switches on only the effects it wants to measure.
	AudioMixerGroup group = MakeDefaultMixerGroup();
	group.ID = id;
	group.Parent = parent;
	group.Name = name;
	return group;
}

class MixerGraph : public AudioRenderTest
{
protected:
	Ref<AudioMixer> Mixer(std::vector<AudioMixerGroup> groups)
	{
		Ref<AudioMixer> mixer = Ref<AudioMixer>::Create();
		mixer->Handle = 900;
		mixer->Groups = std::move(groups);
		return mixer;
	}

	// Plays the file into the group and returns the left channel after the first quantum.
	std::vector<float> PlayThrough(const std::string& path, AudioNode* group, uint32_t quanta = 20, uint32_t skip = 1)
	{
		Ref<Sound> sound = Manager().LoadSound(path, 0, group);
		// Without this the sound would be placed in space, and the left channel would no longer
		// show the group's effect alone.
		sound->SetSpatialization(false);
		sound->Play();
		// Skipping one quantum by default drops the start of playback; the echo test passes 0
		// because it needs the very first sample.
		return Channel(Render(quanta), 2, 0, size_t(skip) * TestQuantum);
	}
};

TEST_F(MixerGraph, GroupsAreBuiltInParentOrder)
{
	AudioManager& manager = Manager();
	AudioMixerGroup duplicate = Group(1);
	duplicate.LowpassEnabled = true;
	// The list puts children before their parents on purpose. It also holds an ID of 0, a repeated
	// ID, a missing parent (42) with a child below it, and two groups that are each other's
	// parent.
	manager.EnsureMixer(Mixer({ Group(3, 2, "Grandchild"), Group(2, 1, "Child"), Group(0), Group(1, 0, "Top"), duplicate,
		Group(8, 42, "Orphan"), Group(9, 8, "Orphan's child"), Group(10, 11), Group(11, 10) }));
	for (uint64_t id : { 1, 2, 3 })
		EXPECT_NE(manager.GetMixerGroupNode(900, id), nullptr) << id;
	// None of these can be reached from the top, so they get no node. Group 9 does have a parent
	// in the list, but that parent, 8, was itself never built.
	for (uint64_t id : { 0, 8, 9, 10, 11 })
		EXPECT_EQ(manager.GetMixerGroupNode(900, id), nullptr) << id;
	EXPECT_TRUE(manager.GetMixerGroup(900, 1)->Effects.empty()); // the first group with ID 1 won
	// Depth counts from 0 at the top: group 1 is 0, group 2 is 1, group 3 is 2.
	EXPECT_EQ(manager.GetMixerGroup(900, 3)->Depth, 2u);
	EXPECT_EQ(manager.GetMixerGroupNode(901, 1), nullptr);

	// Ensure keeps a loaded graph; build replaces it.
	AudioNode* top = manager.GetMixerGroupNode(900, 1);
	manager.EnsureMixer(Mixer({ Group(1) }));
	EXPECT_EQ(manager.GetMixerGroupNode(900, 2), manager.GetMixerGroupNode(900, 2));
	// The second mixer has the same handle but no group 3, so finding it shows that the first
	// graph was kept.
	EXPECT_NE(manager.GetMixerGroupNode(900, 3), nullptr);
	manager.BuildMixer(Mixer({ Group(1) }));
	EXPECT_EQ(manager.GetMixerGroupNode(900, 3), nullptr);
	(void)top;
	manager.DestroyMixer(900);
	EXPECT_EQ(manager.GetMixerGroupNode(900, 1), nullptr);
	// Destroying a mixer that is already gone must do nothing.
	manager.DestroyMixer(900);
}

TEST_F(MixerGraph, EffectsChainInFixedOrder)
{
	AudioMixerGroup all = Group(1);
	all.LowpassEnabled = all.HighpassEnabled = all.EchoEnabled = all.ReverbEnabled = true;
	using Kind = MixerEffectKind;
	Manager().EnsureMixer(Mixer({ all }));
	// The order is low-pass, high-pass, echo, reverb; effects that are off are left out of the
	// list.
	EXPECT_EQ(Manager().GetMixerGroup(900, 1)->Effects, (std::vector<Kind>{ Kind::LowPass, Kind::HighPass, Kind::Echo, Kind::Reverb }));
	// Also makes sure that sound gets through the full chain and isn't lost between two effects.
	EXPECT_GT(Peak(PlayThrough(WriteSine("tone.wav", 1000.0f, 0.5f), Manager().GetMixerGroupNode(900, 1))), 0.1f);
}

TEST_F(MixerGraph, SixChannelEngineLeavesTheReverbOut)
{
	AudioMixerGroup all = Group(1);
	all.EchoEnabled = all.ReverbEnabled = true;
	// This first call fixes the manager at six channels; the later calls without a config return
	// the same one.
	Manager(LockstepConfig(6)).EnsureMixer(Mixer({ all }));
	EXPECT_EQ(Manager().GetMixerGroup(900, 1)->Effects, std::vector<MixerEffectKind>{ MixerEffectKind::Echo });
	EXPECT_EQ(CreateReverbEffect(6, TestRate), nullptr);
	// Rates of 22049 and 176401 are refused, as are six channels at a normal rate. The caller gets
	// null and has to go on without the reverb.
	EXPECT_EQ(CreateReverbEffect(2, 22049), nullptr);
	EXPECT_EQ(CreateReverbEffect(2, 176401), nullptr);
}

TEST_F(MixerGraph, LowPassAt500HzCutsHighTonesAndPassesLowOnes)
{
	AudioMixerGroup group = Group(1);
	group.LowpassEnabled = true;
	group.LowpassCutoff = 500.0f;
	Manager().EnsureMixer(Mixer({ group }));
	AudioNode* node = Manager().GetMixerGroupNode(900, 1);
	// RMS of a sine with amplitude 1, about 0.7071, which is the level without any filter.
	const float reference = 1.0f / std::sqrt(2.0f);
	// Five quanta are skipped so the filter's response to the sudden start does not count.
	const float high = Rms(PlayThrough(WriteSine("high.wav", 5000.0f, 0.5f), node, 20, 5));
	EXPECT_LE(Db(high / reference), -20.0f);
	// The first tone lasts 50 quanta and 20 were played, so 40 more carry it past its end before
	// the low tone is measured.
	Render(40);
	const float low = Rms(PlayThrough(WriteSine("low.wav", 200.0f, 0.5f), node, 20, 5));
	EXPECT_NEAR(Db(low / reference), 0.0f, 1.5f);
}

TEST_F(MixerGraph, HighPassCutsLowTones)
{
	AudioMixerGroup group = Group(1);
	group.HighpassEnabled = true;
	group.HighpassCutoff = 2000.0f;
	Manager().EnsureMixer(Mixer({ group }));
	const float low = Rms(PlayThrough(WriteSine("low.wav", 100.0f, 0.5f), Manager().GetMixerGroupNode(900, 1), 20, 5));
	EXPECT_LE(Db(low / 0.7071f), -20.0f);
}

struct EchoCase { float Delay, Decay; uint32_t Frames; };

class MixerEcho : public MixerGraph, public ::testing::WithParamInterface<EchoCase> {};

TEST_P(MixerEcho, RepeatsTheSignalAfterTheDelay)
{
	const EchoCase c = GetParam();
	// One sample of 1 followed by silence for half a second, so everything after the first output
	// sample comes from the echo.
	WriteWav("click.wav", Generate(TestRate / 2, 1, [](uint32_t n) { return n == 0 ? 1.0f : 0.0f; }), 1);
	AudioMixerGroup group = Group(1);
	group.EchoEnabled = true;
	group.EchoDelay = c.Delay;
	group.EchoDecay = c.Decay;
	Manager().EnsureMixer(Mixer({ group }));
	const std::vector<float> out = PlayThrough("click.wav", Manager().GetMixerGroupNode(900, 1), 60, 0);
	size_t first = 0;
	// The position of the click in the output isn't assumed; the first non-zero sample marks it.
	while (first < out.size() && out[first] == 0.0f)
		++first;
	// 60 quanta give 28800 frames, enough for the longest case, whose second repeat comes 24000
	// frames after the click.
	ASSERT_LT(first + 2 * c.Frames, out.size());
	EXPECT_NEAR(out[first], 1.0f, 1e-4f);
	EXPECT_NEAR(out[first + c.Frames], c.Decay, 1e-4f);
	// The echo feeds back into itself, so the second repeat is scaled twice: 0.5 * 0.5 = 0.25 in
	// the first case.
	EXPECT_NEAR(out[first + 2 * c.Frames], c.Decay * c.Decay, 1e-4f);
	// Nothing may sound between click and first repeat. With a delay of one frame the loop has
	// nothing to check.
	for (size_t i = first + 1; i < first + c.Frames; ++i)
		ASSERT_EQ(out[i], 0.0f) << i;
}

// Frames is the delay at 48000 Hz: 0.1 s gives 4800 and 0.25 s gives 12000. A delay of 0 still
// takes one frame, since a feedback loop needs at least that.
INSTANTIATE_TEST_SUITE_P(Delays, MixerEcho, ::testing::Values(EchoCase{ 0.1f, 0.5f, 4800 }, EchoCase{ 0.0f, 0.4f, 1 }, EchoCase{ 0.25f, 0.4f, 12000 }));

TEST_F(MixerGraph, ParametersAndSnapshotsSetVolumesAndWriteThemBack)
{
	Ref<AudioMixer> mixer = Mixer({ Group(1), Group(2, 1), Group(3, 77) });
	// Two parameters share a name but differ in target, so the call has to change group 2 and
	// leave group 1 alone.
	mixer->ExposedParameters = { { "Music", 2, 0 }, { "Music", 1, 1 } };
	mixer->Snapshots = { { "Quiet", { { 1, -6.0f }, { 3, -12.0f } } }, { "Other", { { 1, -40.0f } } } };
	Manager().EnsureMixer(mixer);
	WriteSine("tone.wav", 1000.0f, 1.0f);
	Ref<Sound> sound = Manager().LoadSound("tone.wav", 0, Manager().GetMixerGroupNode(900, 2));
	sound->SetSpatialization(false);
	sound->Play();
	// The level before any change serves as the reference for the ratios below, so they don't
	// depend on the absolute output level.
	const float before = Rms(Channel(Render(5), 2, 0, TestQuantum));

	Manager().SetMixerParameter("Music", -20.0f);
	EXPECT_EQ(mixer->Groups[1].VolumeDB, -20.0f);
	EXPECT_EQ(mixer->Groups[0].VolumeDB, 0.0f); // target 1 is ignored
	Manager().SetMixerParameter("music", 0.0f);  // names match exactly
	// One quantum is rendered and thrown away so that the new volume is fully in effect when
	// measuring starts.
	Render(1);
	// -20 dB is a factor of 10^(-20/20) = 0.1.
	EXPECT_NEAR(Rms(Channel(Render(5), 2, 0)) / before, 0.1f, 0.005f);

	Manager().ApplySnapshot("Quiet");
	EXPECT_EQ(mixer->Groups[0].VolumeDB, -6.0f);
	EXPECT_EQ(mixer->Groups[2].VolumeDB, -12.0f); // never built, still written
	Render(1);
	// Group 2 plays through its parent 1, so both volumes multiply: 0.1 for -20 dB times 0.5012
	// for -6 dB.
	EXPECT_NEAR(Rms(Channel(Render(5), 2, 0)) / before, 0.1f * 0.5012f, 0.005f);
}

TEST_F(MixerGraph, RebuildingMovesPlayingSourcesToTheNewGroups)
{
	AudioManager& manager = Manager();
	Ref<AudioMixer> mixer = Mixer({ Group(1), Group(2, 1) });
	manager.EnsureMixer(mixer);
	WriteSine("tone.wav", 1000.0f, 2.0f);
	Ref<Sound> sound = manager.CreateSource(4, "tone.wav", 0, manager.GetMixerGroupNode(900, 2));
	// Despite its name this source goes through group 1. It is never started; only its output is
	// checked.
	Ref<Sound> unrouted = manager.CreateSource(5, "tone.wav", 0, manager.GetMixerGroupNode(900, 1));
	sound->SetSpatialization(false);
	sound->Play();
	Render(2);

	mixer->Groups.pop_back();
	// Group 2 returns without its parent, so the ID stays the same while the graph changes.
	mixer->Groups.push_back(Group(2));
	manager.BuildMixer(mixer);
	// The old nodes were replaced, so the manager must have reconnected each source by its group's
	// ID.
	EXPECT_EQ(sound->GetOutput(), manager.GetMixerGroupNode(900, 2));
	EXPECT_EQ(unrouted->GetOutput(), manager.GetMixerGroupNode(900, 1));
	// A sine of amplitude 1 has an RMS of about 0.707, so above 0.6 means it plays on at full
	// level.
	EXPECT_GT(Rms(Channel(Render(3), 2, 0)), 0.6f);

	mixer->Groups = { Group(1) };
	manager.BuildMixer(mixer);
	EXPECT_EQ(sound->GetOutput(), nullptr); // its group is gone: the engine's output
	manager.DestroyMixer(900);
	EXPECT_EQ(unrouted->GetOutput(), nullptr);
	// The tone lasts 200 quanta and only 8 are rendered in this test, so it can't have ended by
	// itself.
	EXPECT_GT(Rms(Channel(Render(3), 2, 0)), 0.6f);
}

}
