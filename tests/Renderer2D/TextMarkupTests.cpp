// UTF-8 decoding and the rich-text markup, as one table of texts and the glyphs they give.
#include "Renderer2D/Renderer2D.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zelvane;

namespace {
	// A compact picture of a glyph run: each glyph as its character, then 'B' for bold, 'I' for
	// italic and the size when it differs from 10, e.g. "xBI" or "a@15"; placeholders as "[q size width]".
	std::string Describe(const std::vector<TextGlyph>& glyphs)
	{
		std::string out;
		for (const TextGlyph& g : glyphs)
		{
			if (!out.empty())
				out += ' ';
			// A negative width marks an ordinary glyph, so even a placeholder of width 0 takes
			// this branch. Its character and style flags are left out of the picture.
			if (g.QuadWidth >= 0.0f)
			{
				out += "[q ";
				out += std::to_string(int(g.Size));
				out += ' ';
				out += std::to_string(int(g.QuadWidth));
				out += ']';
				continue;
			}
			// Code points from 128 up all print as '?', so this picture cannot tell them apart;
			// the decoding test compares code points directly.
			out += char(g.Codepoint < 128 ? g.Codepoint : '?');
			if (g.Bold)
				out += 'B';
			if (g.Italic)
				out += 'I';
			// The exact comparison works because Runs sets the font size to 10.0f, and glyphs
			// without a size tag carry that value unchanged.
			if (g.Size != 10.0f)
			{
				out += '@';
				out += std::to_string(int(g.Size + 0.5f));
			}
		}
		return out;
	}

	// Runs the two real stages in order, decoding bytes to code points and then building glyphs
	// from the markup. The size of 10 is the one Describe leaves unprinted.
	std::vector<TextGlyph> Runs(const std::string& text, bool rich = true, glm::vec4 color = glm::vec4(1.0f))
	{
		TextParams params;
		params.FontSize = 10.0f;
		params.RichText = rich;
		params.Color = color;
		std::vector<TextGlyph> glyphs;
		Renderer2D::BuildTextRuns(Renderer2D::DecodeUtf8(text), params, glyphs);
		return glyphs;
	}

	std::string Spell(const std::string& text) { return Describe(Runs(text)); }

	// Builds the picture expected when no tag is recognised: every character is a plain glyph, so
	// "<b>" gives "< b >". It goes byte by byte and therefore suits ASCII text only.
	std::string Literal(const std::string& text)
	{
		std::string out;
		for (char c : text)
		{
			if (!out.empty())
				out += ' ';
			out += c;
		}
		return out;
	}
}

TEST(TextMarkupTest, TagsAndTheirStyles)
{
	// Here '>' stands 257 code points after '<', one further than in justFits, where "<size=" (6),
	// 249 spaces and "5" put it at 256.
	const std::string longTag = "<" + std::string(256, 'b') + ">";
	const std::string justFits = "<size=" + std::string(249, ' ') + "5>x</size>"; // '>' 256 code points after '<'
	struct Case
	{
		std::string Text;
		std::string Glyphs;
	};
	// A space glyph between two separators shows as three spaces. Tags that are unknown, unclosed
	// or closed without an opening stay as text, while <quad> needs no closing tag. Sizes start
	// from 10: 150% gives 15, -5 gives 5, and +5 inside <size=20> gives 25, with the closing tag
	// going back to 20. "<size=big>" is still taken as a tag but leaves the size alone.
	const Case cases[] = {
		{ "<b>bold</b> plain", "bB oB lB dB   p l a i n" },
		{ "<b>open", Literal("<b>open") },
		{ "</b>stray", Literal("</b>stray") },
		{ "<B>x</B>", "xB" },
		{ "<b><i>x</b>y</i>", "xBI yI" },
		{ "<b>a<b>b</b>c</b>d", "aB bB cB d" },
		{ "<i>a</b>b</i>", "aI <I /I bI >I bI" },
		{ "<color=bogus>x</color>", Literal("<color=bogus>x</color>") },
		{ "<blink>x</blink>", Literal("<blink>x</blink>") },
		{ "<b=1>x</b>", Literal("<b=1>x") + " < / b >" },
		{ "<b>x</b=1>", Literal("<b>x</b=1>") },
		{ "<size>x</size>", Literal("<size>x</size>") },
		{ "<quad>", "[q 10 1]" },
		{ "<quad size=2 width=3>", "[q 2 3]" },
		{ "<quad width=4/>", "[q 10 4]" },
		{ "a</quad>b", Literal("a</quad>b") },
		{ "<material=Glow>word</material>", "w o r d" },
		{ "<size=150%>a</size>b", "a@15 b" },
		{ "<size=20><size=+5>a</size>b</size>", "a@25 b@20" },
		{ "<size=-5>a</size>", "a@5" },
		{ "<size='12'>a</size>", "a@12" },
		{ "<size=big>a</size>", "a" },
		{ "<size=0>a</size>", "a@0" },
		{ "</size></size>a", Literal("</size></size>a") },
		{ "a < b", "a   <   b" },
		{ "x<3", "x < 3" },
		{ "<>", "< >" },
		{ "<b\n>x", "< b \n > x" },
		{ "<<b>x</b>", "< xB" },
		{ longTag, Literal(longTag) },
		{ justFits, "x@5" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(Spell(c.Text), c.Glyphs) << c.Text;

	EXPECT_EQ(Describe(Runs("<b>x</b>", false)), Literal("<b>x</b>"));
}

TEST(TextMarkupTest, ColoursByNameAndHexDigits)
{
	struct Case
	{
		std::string Text;
		bool Accepted;
		glm::vec4 Color;
	};
	// No accepted row yields this colour, so an untouched result can be told from a parsed one.
	// Even "grey", 128/255 or about 0.50196, is further from 0.5 than the tolerance.
	const glm::vec4 base(0.5f, 0.5f, 0.5f, 1.0f);
	// Three or four digits are each doubled, so the final 8 of "#F008" becomes 0x88. Without an
	// alpha digit the alpha is 1, and digit counts other than 3, 4, 6 and 8 are refused.
	const Case cases[] = {
		{ "#f00", true, { 1, 0, 0, 1 } },
		{ "#F008", true, { 1, 0, 0, 0x88 / 255.0f } },
		{ "#00ff80", true, { 0, 1, 128 / 255.0f, 1 } },
		{ "#11223344", true, { 0x11 / 255.0f, 0x22 / 255.0f, 0x33 / 255.0f, 0x44 / 255.0f } },
		{ "  RED ", true, { 1, 0, 0, 1 } },
		{ "\"Lightblue\"", true, { 0xAD / 255.0f, 0xD8 / 255.0f, 0xE6 / 255.0f, 1 } },
		{ "darkblue", true, { 0, 0, 0xA0 / 255.0f, 1 } },
		{ "grey", true, { 128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1 } },
		{ "#", false, base },
		{ "#12", false, base },
		{ "#12345", false, base },
		{ "#1234567", false, base },
		{ "#abcdeg", false, base },
		{ "bogus", false, base },
		{ "", false, base },
	};
	for (const Case& c : cases)
	{
		glm::vec4 color = base;
		EXPECT_EQ(Renderer2D::ParseColor(c.Text, color), c.Accepted) << c.Text;
		for (int i = 0; i < 4; i++)
			EXPECT_NEAR(color[i], c.Color[i], 1e-6f) << c.Text << " channel " << i;
	}

	// A tag colour keeps its own alpha times the base alpha; the closing tag restores the base.
	const auto glyphs = Runs("<color=#f00>r</color><color=red>s</color>t", true, { 0, 1, 0, 0.5f });
	// This must stop the test on a mismatch, since the lines below index the glyphs.
	ASSERT_EQ(glyphs.size(), 3u);
	EXPECT_EQ(glyphs[0].Color, glm::vec4(1, 0, 0, 0.5f));
	EXPECT_EQ(glyphs[1].Color, glm::vec4(1, 0, 0, 0.5f));
	EXPECT_EQ(glyphs[2].Color, glm::vec4(0, 1, 0, 0.5f));
	const auto translucent = Runs("<color=#ff000080>r</color>", true, { 1, 1, 1, 0.5f });
	EXPECT_NEAR(translucent[0].Color.a, 0.5f * 128.0f / 255.0f, 1e-6f);
}

TEST(TextMarkupTest, SizesAndAttributes)
{
	struct Case
	{
		std::string Text;
		bool Accepted;
		float Size;
	};
	// Current size 10, base size 20; 7 is what the size held before.
	const Case cases[] = {
		{ "12", true, 12 }, { "+5", true, 15 }, { "-5", true, 5 }, { "-15", false, -5 }, { "50%", true, 10 },
		{ "+50%", true, 10 }, { "12px%", false, 2.4f }, { "%", false, 7 }, { "", false, 7 }, { "abc", false, 7 },
		{ "12px", false, 7 }, { "0", false, 0 }, { " 8 ", true, 8 },
	};
	// Signed numbers add to the current size, so "+5" gives 15, but percentages take a share of
	// the base even with a sign: "+50%" is half of 20. A refusal may still write its result: "-15"
	// leaves -5, "0" leaves 0 and "12px%" leaves 12% of 20, which is 2.4. That is how "<size=0>"
	// above reaches size 0.
	for (const Case& c : cases)
	{
		float size = 7.0f;
		EXPECT_EQ(Renderer2D::ParseFloat(c.Text, 10.0f, 20.0f, size), c.Accepted) << c.Text;
		EXPECT_NEAR(size, c.Size, 1e-5f) << c.Text;
	}

	// The value is carried from call to call, so each attribute that cannot be read must leave the
	// 2.5 set before it.
	float value = 1.0f;
	Renderer2D::ApplyFloatTag("SIZE=2.5 width=3", "size", value);
	EXPECT_EQ(value, 2.5f);
	Renderer2D::ApplyFloatTag("size=x", "size", value);
	EXPECT_EQ(value, 2.5f);
	Renderer2D::ApplyFloatTag("width", "width", value);
	EXPECT_EQ(value, 2.5f);
	Renderer2D::ApplyFloatTag("linewidth=4", "width", value); // found inside a longer word too
	EXPECT_EQ(value, 4.0f);

	// Outer whitespace goes first, then one pair of matching quotes; the blank inside stays.
	// Mismatched quotes are kept, and so is a lone quote, which cannot be both ends of a pair.
	EXPECT_EQ(Renderer2D::TrimWhitespace("  'a b'\t"), "a b");
	EXPECT_EQ(Renderer2D::TrimWhitespace("\"x'"), "\"x'");
	EXPECT_EQ(Renderer2D::TrimWhitespace("\""), "\"");
	EXPECT_EQ(Renderer2D::ToLower("AbC-1"), "abc-1");
}

TEST(TextMarkupTest, Utf8Decoding)
{
	struct Case
	{
		std::string Bytes;
		std::u32string Codepoints;
	};
	// A stray continuation byte or an impossible lead gives one U+FFFD each. A sequence cut short
	// keeps the bits gathered so far: E2 82 gives (0x2 << 6) | 0x02 = 0x82. Some literals are
	// split because a hex escape would otherwise swallow a following letter such as 'b'.
	const Case cases[] = {
		{ "A\xC3\xA9", U"A\u00E9" },
		{ "\xE2\x82\xAC", U"\u20AC" },
		{ "\xF0\x9F\x98\x80", U"\U0001F600" },
		{ "\x80", U"\uFFFD" },
		{ "a\xBF" "b", U"a\uFFFDb" },
		{ "\xF8\xFF", U"\uFFFD\uFFFD" },
		{ "\xC3", U"\u0003" },          // cut short: the lead's bits so far
		{ "\xE2\x82", U"\u0082" },
		{ "\xC3" "A", std::u32string(1, char32_t((0x03 << 6) | 0x01)) }, // continuation taken whatever its marker
		{ "", U"" },
	};
	// The bytes are printed escaped because several rows are not valid UTF-8 and would garble the
	// failure message.
	for (const Case& c : cases)
		EXPECT_EQ(Renderer2D::DecodeUtf8(c.Bytes), c.Codepoints) << testing::PrintToString(c.Bytes);
}
