// The sprite-sheet frame rule that script setters and the scene's animation update share.
#include "Scene/SpriteAnimation.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Zelvane;

namespace {

	struct FrameCase
	{
		const char* What;
		int32_t Columns, Rows, FrameCount, StartFrame;
		bool Playing, Loop;
		float Time, FPS;
		// Left, bottom, right and top in texture coordinates, with v growing upwards while rows
		// count down from the top. Frame 5 of a 4 x 2 sheet is column 1 of row 1, the lower row,
		// which gives (0.25, 0, 0.5, 0.5).
		glm::vec4 Rect;
	};

	// The cell of frame f of a 4 x 2 sheet.
	glm::vec4 Cell(int f) { return { float(f % 4) * 0.25f, 0.5f - float(f / 4) * 0.5f, float(f % 4 + 1) * 0.25f, 1.0f - float(f / 4) * 0.5f }; }

	// A float outside the range of an int has no defined conversion in C++, so such products must
	// be settled first. A huge one becomes 2147483647, which over 5 looping frames is frame 2, and
	// NaN becomes frame 0.
	constexpr float Infinity = std::numeric_limits<float>::infinity();
	constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

}

TEST(SpriteAnimationFrame, RowByRowFromTheTopWithTheFrameClamped)
{
	// A stopped animation shows StartFrame; a playing one ignores it and uses Time * FPS. For
	// example 0.5 s at 8 FPS is frame 4, which over 3 looping frames wraps to 4 % 3 = 1.
	const FrameCase cases[] = {
		{ "frame 5 of 8", 4, 2, 0, 5, false, true, 0.0f, 8.0f, { 0.25f, 0.0f, 0.5f, 0.5f } },
		{ "frame count 0 uses every cell", 4, 2, 0, 7, false, true, 0.0f, 8.0f, Cell(7) },
		{ "frame count 10 is cut to 8", 4, 2, 10, 9, false, true, 0.0f, 8.0f, Cell(7) },
		{ "frame count 3 ends at frame 2", 4, 2, 3, 5, false, true, 0.0f, 8.0f, Cell(2) },
		{ "start frame -3", 4, 2, 0, -3, false, true, 0.0f, 8.0f, Cell(0) },
		{ "start frame 99", 4, 2, 0, 99, false, true, 0.0f, 8.0f, Cell(7) },
		{ "playing: 0.5 s at 8 FPS", 4, 2, 0, 6, true, true, 0.5f, 8.0f, Cell(4) },
		{ "looping wraps at 1 s", 4, 2, 0, 6, true, true, 1.0f, 8.0f, Cell(0) },
		{ "looping over 3 frames", 4, 2, 3, 0, true, true, 0.5f, 8.0f, Cell(1) },
		{ "not looping holds the last frame", 4, 2, 0, 0, true, false, 0.875f, 8.0f, Cell(7) },
		{ "negative FPS clamps to frame 0", 4, 2, 0, 3, true, true, 0.5f, -8.0f, Cell(0) },
		// Products past the integer range are clamped before they become frames.
		{ "huge time, looping", 4, 2, 5, 0, true, true, 1e30f, 8.0f, Cell(2147483647 % 5) },
		{ "infinite time", 4, 2, 0, 0, true, false, Infinity, 8.0f, Cell(7) },
		{ "minus infinity, looping", 4, 2, 0, 0, true, true, -Infinity, 8.0f, Cell(0) },
		{ "NaN time plays frame 0", 4, 2, 0, 5, true, true, NaN, 8.0f, Cell(0) },
		{ "one cell", 1, 1, 0, 0, true, true, 3.0f, 8.0f, { 0.0f, 0.0f, 1.0f, 1.0f } },
	};
	for (const FrameCase& c : cases)
	{
		SpriteAnimationComponent animation;
		animation.Columns = c.Columns;
		animation.Rows = c.Rows;
		animation.FrameCount = c.FrameCount;
		animation.StartFrame = c.StartFrame;
		animation.Playing = c.Playing;
		animation.Loop = c.Loop;
		animation.Time = c.Time;
		animation.FPS = c.FPS;
		EXPECT_EQ(SpriteAnimationFrameRect(animation), c.Rect) << c.What;
	}
}

TEST(SpriteAnimationFrame, ASheetOfMoreCellsThanAnIntHolds)
{
	SpriteAnimationComponent animation;
	// 100000 x 100000 is ten billion cells, more than a 32-bit int can hold, so the count needs a
	// wider type before the frame is clamped to it.
	animation.Columns = 100000;
	animation.Rows = 100000;
	animation.Playing = false;
	animation.StartFrame = 123456; // column 23456 of row 1
	const glm::vec4 rect = SpriteAnimationFrameRect(animation);
	EXPECT_FLOAT_EQ(rect.x, 0.23456f);
	EXPECT_FLOAT_EQ(rect.z, 0.23457f);
	EXPECT_FLOAT_EQ(rect.y, 1.0f - 2.0f / 100000.0f);
	EXPECT_FLOAT_EQ(rect.w, 1.0f - 1.0f / 100000.0f);
}

TEST(SpriteAnimationFrame, ApplyLeavesADisabledAnimationAloneAndShowsAllOfASheetWithoutCells)
{
	SpriteAnimationComponent animation;
	animation.Columns = 4;
	animation.Rows = 2;
	animation.Playing = false;
	animation.StartFrame = 5;
	SpriteComponent sprite;
	// Matches no cell of the sheet, so an untouched rect can be told from a written one.
	const glm::vec4 shown(0.1f, 0.2f, 0.3f, 0.4f);
	sprite.UVRect = shown;
	animation.Enabled = false;
	ApplySpriteAnimationFrame(animation, sprite);
	EXPECT_EQ(sprite.UVRect, shown);
	animation.Enabled = true;
	ApplySpriteAnimationFrame(animation, sprite);
	EXPECT_EQ(sprite.UVRect, glm::vec4(0.25f, 0.0f, 0.5f, 0.5f));
	// A zero or negative side leaves no cell to pick and nothing to divide by, so the full texture
	// is shown.
	for (const auto& [columns, rows] : { std::pair{ 0, 2 }, std::pair{ 4, -1 } })
	{
		animation.Columns = columns;
		animation.Rows = rows;
		// Put back each time, so the full rect must come from the call that follows.
		sprite.UVRect = shown;
		ApplySpriteAnimationFrame(animation, sprite);
		EXPECT_EQ(sprite.UVRect, glm::vec4(0.0f, 0.0f, 1.0f, 1.0f)) << columns << " x " << rows;
	}
}
