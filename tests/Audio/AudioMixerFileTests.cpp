/*
 * Checks how an audio mixer is read from YAML text and written back. Read passes text to the
 * deserializer under the fixed handle 77, and the tests treat an empty result as "no mixer". The
 * cases go from whole-file fallbacks to fallbacks for single keys, then a round trip through the
 * serializer and finally text that was cut or overwritten. ExpectSingleMaster holds the shared
 * rule that a mixer without usable groups still gets one group named Master.
 */
#include "AudioTestSupport.h"

#include "Audio/AudioMixerSerializer.h"

#include <gtest/gtest.h>

using namespace Zelvane;

namespace {

Ref<AudioMixer> Read(const std::string& text) { return DeserializeAudioMixer(text, 77); }

void ExpectSingleMaster(const Ref<AudioMixer>& mixer)
{
	// The fatal assertions here only leave this helper, so the group list is indexed after both
	// the mixer and its size are known.
	ASSERT_TRUE(mixer);
	EXPECT_EQ(mixer->Handle, 77u);
	ASSERT_EQ(mixer->Groups.size(), 1u);
	const AudioMixerGroup& master = mixer->Groups[0];
	EXPECT_NE(master.ID, 0u);
	EXPECT_EQ(master.Name, "Master");
	// The ID differs from read to read, so it is copied from the result; every other field has to
	// match the defaults.
	AudioMixerGroup expected = MakeDefaultMixerGroup();
	expected.ID = master.ID;
	expected.Name = "Master";
	EXPECT_EQ(master, expected);
	EXPECT_TRUE(mixer->ExposedParameters.empty());
	EXPECT_TRUE(mixer->Snapshots.empty());
}

TEST(AudioMixerFile, MixersWithoutGroupsGetOneMaster)
{
	// An absent list, an empty one, a number, a null mixer and a map in place of the list all lead
	// to the same single Master.
	for (const char* text : { "AudioMixer: {}", "AudioMixer:\n  Groups: []", "AudioMixer:\n  Groups: 5", "AudioMixer:", "AudioMixer:\n  Groups: {a: 1}" })
	{
		SCOPED_TRACE(text);
		ExpectSingleMaster(Read(text));
	}
	// The same text read twice gives two different IDs, so the Master's ID can't be a constant.
	EXPECT_NE(Read("AudioMixer: {}")->Groups[0].ID, Read("AudioMixer: {}")->Groups[0].ID);
}

TEST(AudioMixerFile, NoMixerKeyOrNoMapIsNoMixer)
{
	for (const char* text : { "", "Other: 1", "just text", "- a\n- b", "AudioMixer: [unclosed", "{AudioMixer: " })
		EXPECT_FALSE(Read(text)) << text;
}

TEST(AudioMixerFile, GroupKeysFallBackOneByOne)
{
	// Each key falls back alone: the bad Parent, VolumeDB and EchoDelay take defaults while the
	// low-pass values beside them are kept. The entry "plain" is no map and is dropped, so three
	// entries give two groups.
	const Ref<AudioMixer> mixer = Read(R"(AudioMixer:
  Groups:
    - Name: ~
      Parent: -1
      VolumeDB: loud
      LowpassEnabled: true
      LowpassCutoff: 500
      EchoDelay: [1, 2]
    - ID: 12
      Name: [not, text]
      Parent: 18446744073709551615
    - plain
  ExposedParameters:
    - Name: A
      Group: 12
      Target: 256
    - Name: B
      Target: 257
    - Group: -4
  Snapshots:
    - Name: Quiet
      GroupVolumes:
        - Group: 12
        - VolumeDB: -6.5
)");
	ASSERT_TRUE(mixer);
	ASSERT_EQ(mixer->Groups.size(), 2u);
	AudioMixerGroup first = MakeDefaultMixerGroup();
	// A tilde is YAML's null, yet as a name it reads as the text "null" and not as the default
	// name.
	first.Name = "null";
	first.LowpassEnabled = true;
	first.LowpassCutoff = 500.0f;
	EXPECT_EQ(mixer->Groups[0], first);
	EXPECT_EQ(mixer->Groups[1].ID, 12u);
	EXPECT_EQ(mixer->Groups[1].Name, "Group");
	// The largest 64-bit value must survive, which a signed or floating-point read would not
	// allow.
	EXPECT_EQ(mixer->Groups[1].Parent, 18446744073709551615u);

	ASSERT_EQ(mixer->ExposedParameters.size(), 3u);
	// A target of 256 is stored as 0 and 257 as 1, so only the low eight bits are kept.
	EXPECT_EQ(mixer->ExposedParameters[0], (AudioMixerExposedParameter{ "A", 12, 0 }));
	EXPECT_EQ(mixer->ExposedParameters[1], (AudioMixerExposedParameter{ "B", 0, 1 }));
	EXPECT_EQ(mixer->ExposedParameters[2], (AudioMixerExposedParameter{ "", 0, 0 }));

	ASSERT_EQ(mixer->Snapshots.size(), 1u);
	EXPECT_EQ(mixer->Snapshots[0].Name, "Quiet");
	const std::vector<AudioMixerGroupVolume> volumes{ { 12, 0.0f }, { 0, -6.5f } };
	EXPECT_EQ(mixer->Snapshots[0].GroupVolumes, volumes);
}

TEST(AudioMixerFile, WrittenMixerReadsBackEqual)
{
	AudioMixer mixer;
	// The colon and space in the name would start a nested map if written unquoted, and
	// 0.123456789f needs enough digits to come back as the same float.
	AudioMixerGroup music{ 5, "Music: loud", 0, -3.25f, true, 1234.5f, true, 80.0f, true, 0.123456789f, 0.7f, true, 0.45f, 0.9f };
	AudioMixerGroup child = MakeDefaultMixerGroup();
	child.ID = 18446744073709551615u;
	child.Parent = 5;
	mixer.Groups = { music, child };
	mixer.ExposedParameters = { { "MusicVolume", 5, 0 }, { "", 1, 255 } };
	mixer.Snapshots = { { "Calm", { { 5, -20.0f }, { 6, 1e-7f } } }, { "Empty", {} } };

	const std::string text = SerializeAudioMixer(mixer);
	// Searching backwards from position 0 can only match at the start, so this pins the first keys
	// and their order.
	EXPECT_EQ(text.rfind("AudioMixer:\n  Groups:\n    - ID: 5\n      Name:", 0), 0u) << text;
	const Ref<AudioMixer> back = Read(text);
	ASSERT_TRUE(back);
	EXPECT_EQ(back->Groups, mixer.Groups);
	EXPECT_EQ(back->ExposedParameters, mixer.ExposedParameters);
	EXPECT_EQ(back->Snapshots, mixer.Snapshots);

	// A mixer without groups does not come back equal: reading adds the Master.
	AudioMixer empty;
	const std::string emptyText = SerializeAudioMixer(empty);
	ExpectSingleMaster(Read(emptyText));
}

// Damaged copies of a written file never throw, and whatever they give is a whole mixer.
TEST(AudioMixerFile, DamagedFilesNeverThrow)
{
	AudioMixer mixer;
	mixer.Groups = { { 5, "Music" }, { 6, "Child", 5 } };
	mixer.ExposedParameters = { { "P", 5, 0 } };
	mixer.Snapshots = { { "S", { { 5, -1.0f } } } };
	const std::string text = SerializeAudioMixer(mixer);
	for (size_t cut = 0; cut < text.size(); cut += 7)
	{
		std::string damaged = text.substr(0, cut);
		EXPECT_NO_THROW(Read(damaged));
		std::string overwritten = text;
		// The last cut may leave fewer than four characters, so the replaced length is limited to
		// what remains.
		overwritten.replace(cut, std::min<size_t>(4, text.size() - cut), "]:{\"");
		const Ref<AudioMixer> result = Read(overwritten);
		// No mixer is an accepted outcome for damaged text; a mixer without groups is not.
		if (result)
		{
			EXPECT_FALSE(result->Groups.empty());
		}
	}
}

}
