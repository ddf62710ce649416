/*
 * Ages debug lines by hand in DebugDraw's static list and checks how long they stay, in what order
 * and how many fit. The list is shared by the whole process, so the fixture empties it before and
 * after each test.
 */
#include "Scene/DebugDraw.h"

#include <gtest/gtest.h>

using namespace Zelvane;

namespace {
	struct DebugDrawTest : testing::Test
	{
		void SetUp() override { DebugDraw::Clear(); }
		void TearDown() override { DebugDraw::Clear(); }

		// Frames in which the lines drawn now are still drawn, ageing them as the update does.
		static int FramesDrawn(float frame)
		{
			int frames = 0;
			while (!DebugDraw::GetLines().empty() && frames < 1000)
			{
				++frames;
				DebugDraw::AdvanceTime(frame);
			}
			return frames;
		}
	};
}

TEST_F(DebugDrawTest, LifetimeInFrames)
{
	// Zero, negative and exactly one frame long all count as one drawn frame, because drawing
	// comes before ageing.
	for (float duration : { 0.0f, -1.0f, 1.0f / 60.0f })
	{
		DebugDraw::DrawLine({ 0, 0, 0 }, { 1, 1, 1 }, { 1, 0, 0, 1 }, duration);
		EXPECT_EQ(FramesDrawn(1.0f / 60.0f), 1) << duration;
	}
	DebugDraw::DrawLine({ 0, 0, 0 }, { 1, 1, 1 }, { 1, 0, 0, 1 }, 0.5f);
	const int frames = FramesDrawn(1.0f / 60.0f);
	// 0.5 s at 1/60 s a step is 30 frames; float rounding over the repeated steps may shift that
	// by one.
	EXPECT_GE(frames, 29);
	EXPECT_LE(frames, 31);
}

TEST_F(DebugDrawTest, ExpiredLinesLeaveTheOthersInOrder)
{
	DebugDraw::DrawLine({ 1, 0, 0 }, {}, {}, 1.0f);
	DebugDraw::DrawLine({ 2, 0, 0 }, {}, {}, 0.1f);
	DebugDraw::DrawLine({ 3, 0, 0 }, {}, {}, 1.0f);
	DebugDraw::AdvanceTime(0.2f);
	ASSERT_EQ(DebugDraw::GetLines().size(), 2u);
	EXPECT_EQ(DebugDraw::GetLines()[0].Start.x, 1.0f);
	EXPECT_EQ(DebugDraw::GetLines()[1].Start.x, 3.0f);
	EXPECT_FLOAT_EQ(DebugDraw::GetLines()[1].TimeLeft, 0.8f);
	DebugDraw::Clear();
	EXPECT_TRUE(DebugDraw::GetLines().empty());
}

TEST_F(DebugDrawTest, TheListHoldsAtMostTwentyThousandLines)
{
	// Even indices get duration 0 and odd ones 10, so one step removes half of the 20000.
	for (size_t i = 0; i < DebugDraw::MaxLines; ++i)
		DebugDraw::DrawLine({}, {}, {}, i % 2 ? 10.0f : 0.0f);
	DebugDraw::DrawLine({ 9, 9, 9 }, {}, {}, 10.0f);
	EXPECT_EQ(DebugDraw::GetLines().size(), 20000u);
	// A full list drops the new line and keeps the old ones; once ageing has made room, drawing
	// works again.
	EXPECT_NE(DebugDraw::GetLines().back().Start.x, 9.0f);

	DebugDraw::AdvanceTime(0.016f);
	EXPECT_EQ(DebugDraw::GetLines().size(), 10000u);
	DebugDraw::DrawLine({ 9, 9, 9 }, {}, {}, 10.0f);
	EXPECT_EQ(DebugDraw::GetLines().back().Start.x, 9.0f);
}
