/*
 * Checks how an Animation is built, stored and read back. One two-channel clip serves all the
 * tests: it goes through its constructor's rules, through a file on disk, and through the
 * in-memory record, which is then damaged on purpose. The damage offsets are computed from that
 * clip's exact names and layout, so the clip and the last test have to change together.
 */
#include "support/SameBytes.h"
#include "support/ScratchFolder.h"

#include "Content/Animation.h"
#include "Utils/BinaryReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace Zelvane::Testing {

namespace {
	class AnimationFile : public ScratchFolderTest {};

	// Both node names reduce to the humanoid key "hips", which gives the name map a duplicate to
	// settle. Between them the channels have filled and empty key lists of all three kinds, so a
	// round trip covers both.
	Ref<Animation> TwoChannels()
	{
		AnimationChannel hips{ "Hips", { { 0, { 1, 2, 3 } }, { 5, { 4, 5, 6 } } }, {}, { { 1, { 1, 1, 1 } } } };
		QuatKey turn;
		turn.Time = 2;
		turn.Value[0] = 0.5f;
		turn.Value[3] = -0.5f;
		AnimationChannel rigHips{ "rig:Hips", {}, { QuatKey{}, turn }, {} };
		return Ref<Animation>::Create("Walk", 100.0f, 25.0f, std::vector<AnimationChannel>{ hips, rigHips });
	}
}

TEST(Animation, TicksPerSecondNotAboveZeroBecome25AndNameMapsFollowTheirRules)
{
	// NaN is not above zero either, so it takes the default as well.
	for (float ticks : { 0.0f, -5.0f, std::nanf("") })
		EXPECT_EQ(Ref<Animation>::Create("a", 1.0f, ticks, std::vector<AnimationChannel>{})->TicksPerSecond, 25.0f) << ticks;
	Ref<Animation> clip = TwoChannels();
	EXPECT_EQ(clip->GetAssetType(), AssetType::Animation);
	EXPECT_EQ(clip->ChannelIndexByName.at("Hips"), 0);
	EXPECT_EQ(clip->ChannelIndexByName.at("rig:Hips"), 1);
	ASSERT_EQ(clip->ChannelIndexByHumanoidName.size(), 1u);
	EXPECT_EQ(clip->ChannelIndexByHumanoidName.at("hips"), 0); // the first of a key
}

TEST_F(AnimationFile, RoundTripKeepsEveryKeyBitForBitAndAStoredZeroRate)
{
	Ref<Animation> clip = TwoChannels();
	// Set after creation, because Create would have turned the 0 into 25.
	clip->TicksPerSecond = 0.0f; // stored as it is, and read back as it is
	ASSERT_TRUE(clip->SaveToFile("walk.zvanim"));
	Ref<Animation> back = LoadAnimationFile("walk.zvanim");
	ASSERT_TRUE(back);
	EXPECT_EQ(back->Name, "Walk");
	EXPECT_EQ(back->Duration, 100.0f);
	EXPECT_EQ(back->TicksPerSecond, 0.0f);
	ASSERT_EQ(back->Channels.size(), 2u);
	for (size_t c = 0; c < 2; c++)
	{
		const AnimationChannel &a = clip->Channels[c], &b = back->Channels[c];
		EXPECT_EQ(b.NodeName, a.NodeName);
		ASSERT_EQ(b.PositionKeys.size(), a.PositionKeys.size());
		ASSERT_EQ(b.RotationKeys.size(), a.RotationKeys.size());
		ASSERT_EQ(b.ScaleKeys.size(), a.ScaleKeys.size());
		// Compares bytes, not floats, so even a change from 0 to -0 would show.
		EXPECT_TRUE(SameBytes(b.PositionKeys, a.PositionKeys));
		EXPECT_TRUE(SameBytes(b.RotationKeys, a.RotationKeys));
		EXPECT_TRUE(SameBytes(b.ScaleKeys, a.ScaleKeys));
	}
	EXPECT_EQ(back->ChannelIndexByHumanoidName.at("hips"), 0);
	EXPECT_FALSE(LoadAnimationFile("missing.zvanim"));
}

TEST(AnimationRecord, OtherMagicOrCutOrOverstatedCountsGiveNull)
{
	std::vector<uint8_t> bytes;
	BinaryWriter writer(bytes);
	TwoChannels()->Write(writer);
	// The intact record must load, or the refusals below would prove nothing.
	ASSERT_TRUE(ReadAnimation(bytes.data(), bytes.size()));
	ASSERT_EQ(std::memcmp(bytes.data(), "ANIM\x01\x00\x00\x00", 8), 0);

	std::vector<uint8_t> other = bytes;
	other[3] = 'X';
	EXPECT_FALSE(ReadAnimation(other.data(), other.size()));
	// Tries each shorter length from 0 up, so a cut inside any field must give null.
	for (size_t cut = 0; cut < bytes.size(); cut++)
		ASSERT_FALSE(ReadAnimation(bytes.data(), cut)) << "cut at " << cut;
	// 0xFF over the channel count, then over the first position key count.
	for (size_t offset : { size_t(8 + 4 + 4 + 8), size_t(8 + 4 + 4 + 8 + 4 + 4 + 4) })
	{
		// The first offset is 24: 8 bytes of header, 4 of name length, 4 for "Walk" and 8 for two
		// floats. The second is 36: the 4-byte channel count, a 4-byte name length and "Hips" come
		// on top. A name of another length would shift both.
		std::vector<uint8_t> damaged = bytes;
		// The count becomes 0xFFFFFFFF, far more than the remaining bytes could hold.
		std::memset(damaged.data() + offset, 0xFF, 4);
		EXPECT_FALSE(ReadAnimation(damaged.data(), damaged.size())) << offset;
	}
}

}
