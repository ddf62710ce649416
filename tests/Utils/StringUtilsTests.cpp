/*
 * Pins down how the two split functions treat empty pieces and that lower-casing touches ASCII
 * letters only.
 */
#include "Utils/StringUtils.h"

#include <gtest/gtest.h>

using namespace Zelvane::Utils;
using Pieces = std::vector<std::string>;

TEST(StringUtils, SplitStringDropsEmptyPieces)
{
	EXPECT_EQ(SplitString("/Assets//Textures/hero.png/", '/'), (Pieces{ "Assets", "Textures", "hero.png" }));
	EXPECT_EQ(SplitString("a,b;;c", ",;"), (Pieces{ "a", "b", "c" }));
	EXPECT_EQ(SplitString("", "/"), Pieces{});
	EXPECT_EQ(SplitString("///", '/'), Pieces{});
	EXPECT_EQ(SplitString("plain", '/'), Pieces{ "plain" });
}

TEST(StringUtils, SplitStringViewKeepsTheLastPiece)
{
	// An empty piece survives only at the end: "a/b/" gives three pieces, while the leading and
	// doubled separators of "/a//b" add none.
	EXPECT_EQ(SplitStringView("a/b/", "/"), (Pieces{ "a", "b", "" }));
	EXPECT_EQ(SplitStringView("/a//b", "/"), (Pieces{ "a", "b" }));
	EXPECT_EQ(SplitStringView("", "/"), Pieces{ "" });
	EXPECT_EQ(SplitStringView("a/b", ""), Pieces{ "a/b" });
	EXPECT_EQ(SplitStringView("x;y,z", ",;"), (Pieces{ "x", "y", "z" }));
}

TEST(StringUtils, ToLowerCopyChangesOnlyLetters)
{
	// The byte C4 lies outside ASCII and must come back unchanged.
	EXPECT_EQ(ToLowerCopy("AZaz09./-_\xC4"), "azaz09./-_\xC4");
	EXPECT_EQ(ToLowerCopy("-VULKAN"), "-vulkan");
}
