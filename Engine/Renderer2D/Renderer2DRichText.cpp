/*
 * Turns marked-up UTF-8 text into a flat list of glyphs that each carry size, colour, bold and
 * italic, ready for line layout. DecodeUtf8 yields code points, and BuildTextRuns cuts them into
 * tokens with ParseRichText, pairs opening with closing tags, then replays the tokens to style the
 * characters between them. Pairing comes before styling because a tag without a partner must
 * appear as ordinary text, which is unknown until the whole string is read. Working buffers are
 * kept per thread, so results held in them last only until the next call on that thread.
 */
#include "Renderer2D/Renderer2D.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace Zelvane {

namespace {
	constexpr uint32_t MaxTagLength = 256; // code points from '<' to '>'

	// Red sits in the highest byte and alpha in the lowest: 0xFFA500FF gives (1, 165/255, 0, 1).
	glm::vec4 FromBytes(uint32_t rgba)
	{
		return glm::vec4(float((rgba >> 24) & 0xFF), float((rgba >> 16) & 0xFF), float((rgba >> 8) & 0xFF), float(rgba & 0xFF)) / 255.0f;
	}

	const std::unordered_map<std::string_view, glm::vec4>& NamedColors()
	{
		// The keys are views of string literals, so they outlive the map. They are all lower case,
		// and a lookup must lower its text first.
		static const std::unordered_map<std::string_view, glm::vec4> colors = {
			{ "aqua", FromBytes(0x00FFFFFF) }, { "cyan", FromBytes(0x00FFFFFF) }, { "black", FromBytes(0x000000FF) },
			{ "blue", FromBytes(0x0000FFFF) }, { "brown", FromBytes(0xA52A2AFF) }, { "darkblue", FromBytes(0x0000A0FF) },
			{ "fuchsia", FromBytes(0xFF00FFFF) }, { "magenta", FromBytes(0xFF00FFFF) }, { "grey", FromBytes(0x808080FF) },
			{ "gray", FromBytes(0x808080FF) }, { "lightblue", FromBytes(0xADD8E6FF) }, { "lime", FromBytes(0x00FF00FF) },
			{ "maroon", FromBytes(0x800000FF) }, { "navy", FromBytes(0x000080FF) }, { "olive", FromBytes(0x808000FF) },
			{ "orange", FromBytes(0xFFA500FF) }, { "green", FromBytes(0x008000FF) }, { "purple", FromBytes(0x800080FF) },
			{ "red", FromBytes(0xFF0000FF) }, { "silver", FromBytes(0xC0C0C0FF) }, { "teal", FromBytes(0x008080FF) },
			{ "white", FromBytes(0xFFFFFFFF) }, { "yellow", FromBytes(0xFFFF00FF) },
		};
		return colors;
	}

	// Upper-case digits are refused here; ParseColor lowers its text before asking.
	bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

	// The longest numeric prefix of text; false when there is none. used is the count of characters taken.
	bool LeadingFloat(const std::string& text, float& value, size_t& used)
	{
		const char* begin = text.c_str();
		char* end = nullptr;
		value = std::strtof(begin, &end);
		// strtof leaves end at begin when it reads no number. For "12px" value is 12 and used is
		// 2, so a caller that wants the whole text to be a number must compare used with its
		// length.
		used = size_t(end - begin);
		return end != begin;
	}

	RichTextTagKind KindOf(std::string_view name)
	{
		if (name == "b")
			return RichTextTagKind::Bold;
		if (name == "i")
			return RichTextTagKind::Italic;
		if (name == "size")
			return RichTextTagKind::Size;
		if (name == "color")
			return RichTextTagKind::Color;
		if (name == "material")
			return RichTextTagKind::Material;
		if (name == "quad")
			return RichTextTagKind::Quad;
		return RichTextTagKind::None;
	}

	// bold and italic are nesting depths, so the inner close in nested bold tags does not end the
	// style. The width of -1 marks an ordinary glyph; layout takes zero or more as an inline quad.
	TextGlyph Styled(uint32_t codepoint, float size, const glm::vec4& color, int bold, int italic)
	{
		return { codepoint, size, color, bold > 0, italic > 0, -1.0f };
	}

	// Reused by every call on a thread: tokens keep their strings' capacity.
	struct RunScratch
	{
		// Never shrunk: only the entries counted by the current BuildTextRuns call are valid, and
		// later ones are leftovers.
		std::vector<RichTextTag> Tokens;
		// Indices into Tokens of opening tags still waiting for their close, oldest first.
		std::vector<size_t> Open;
		std::vector<float> Sizes;
		std::vector<glm::vec4> Colors;
		// Holds the inside of the tag being parsed; ParseRichText's string views point into it.
		std::string TagText;
	};
	thread_local RunScratch t_Runs;
}

// Changes ASCII letters only and keeps the length, so bytes of multi-byte characters pass
// unchanged.
std::string Renderer2D::ToLower(std::string text)
{
	for (char& c : text)
		if (c >= 'A' && c <= 'Z')
			c = char(c - 'A' + 'a');
	return text;
}

std::string Renderer2D::TrimWhitespace(const std::string& text)
{
	constexpr const char* Space = " \t\n\r\f\v";
	const size_t first = text.find_first_not_of(Space);
	if (first == std::string::npos)
		return {};
	// One pair of equal quotes is removed after the outer whitespace, so spaces inside the quotes
	// stay. The size test keeps a lone quote from counting as both ends of a pair.
	std::string trimmed = text.substr(first, text.find_last_not_of(Space) - first + 1);
	if (trimmed.size() > 1 && (trimmed.front() == '"' || trimmed.front() == '\'') && trimmed.back() == trimmed.front())
		trimmed = trimmed.substr(1, trimmed.size() - 2);
	return trimmed;
}

// The result is a per-thread buffer that the next call on the same thread overwrites; copy it to
// keep it longer.
const std::u32string& Renderer2D::DecodeUtf8(const std::string& text)
{
	thread_local std::u32string codepoints;
	// Never more code points than bytes: size once, write in place, cut to what was decoded.
	const size_t size = text.size();
	codepoints.resize(size);
	size_t count = 0;
	const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
	char32_t* out = codepoints.data();
	for (size_t i = 0; i < size;)
	{
		// Text is mostly ASCII: blocks of it widen without the decoder's branches.
		constexpr size_t Block = 16;
		if (i + Block <= size)
		{
			// A local copy, which the code point stores cannot alias: both loops vectorise.
			uint8_t block[Block];
			std::memcpy(block, bytes + i, Block);
			uint8_t high = 0;
			for (uint8_t byte : block)
				high |= byte;
			// The OR has its top bit set if any byte is not ASCII. Such a block sends one code
			// point through the decoder below, and the next attempt starts right after it.
			if (high < 0x80)
			{
				for (size_t k = 0; k < Block; k++)
					out[count + k] = block[k];
				i += Block;
				count += Block;
				continue;
			}
		}
		const auto lead = bytes[i++];
		uint32_t codepoint;
		int continuation;
		// The lead byte gives the first bits and the number of bytes to follow. E2 82 AC starts as
		// 0x2, becomes 0x82, then 0x20AC. A byte that cannot lead a sequence becomes U+FFFD and
		// uses up only itself.
		if (lead < 0x80)
			codepoint = lead, continuation = 0;
		else if ((lead & 0xE0) == 0xC0)
			codepoint = lead & 0x1F, continuation = 1;
		else if ((lead & 0xF0) == 0xE0)
			codepoint = lead & 0x0F, continuation = 2;
		else if ((lead & 0xF8) == 0xF0)
			codepoint = lead & 0x07, continuation = 3;
		else
			codepoint = 0xFFFD, continuation = 0;
		// Continuation bytes are taken whatever their marker bits; a cut sequence keeps what it has.
		for (; continuation > 0 && i < size; continuation--)
			codepoint = (codepoint << 6) | (bytes[i++] & 0x3F);
		out[count++] = codepoint;
	}
	codepoints.resize(count);
	return codepoints;
}

// color is written only on success, so a caller's default survives a failed parse.
bool Renderer2D::ParseColor(const std::string& text, glm::vec4& color)
{
	const std::string value = ToLower(TrimWhitespace(text));
	const auto& named = NamedColors();
	if (const auto found = named.find(value); found != named.end())
	{
		color = found->second;
		return true;
	}
	if (value.empty() || value[0] != '#')
		return false;
	std::string digits = value.substr(1);
	for (char c : digits)
		if (!IsHexDigit(c))
			return false;
	// Short forms repeat each digit: "#f80" becomes ff8800, then ff8800ff with the opaque alpha
	// added below. Five or seven digits fall through to the length check and fail.
	if (digits.size() == 3 || digits.size() == 4)
	{
		std::string doubled;
		for (char c : digits)
			doubled += { c, c };
		digits = doubled;
	}
	if (digits.size() == 6)
		digits += "ff";
	if (digits.size() != 8)
		return false;
	color = FromBytes(uint32_t(std::strtoul(digits.c_str(), nullptr, 16)));
	return true;
}

// Accepts a share of baseSize ("50%"), a signed step from currentSize ("+4") or a plain size
// ("20"). A false result can still have written size: "-30" at a current size of 20 stores -10.
// Text with no leading number leaves size alone.
bool Renderer2D::ParseFloat(const std::string& text, float currentSize, float baseSize, float& size)
{
	const std::string value = TrimWhitespace(text);
	if (value.empty())
		return false;
	float number = 0.0f;
	size_t used = 0;
	if (value.back() == '%')
	{
		const std::string share = value.substr(0, value.size() - 1);
		if (!LeadingFloat(share, number, used))
			return false;
		size = number * baseSize / 100.0f;
		return used == share.size() && size > 0.0f;
	}
	if (!LeadingFloat(value, number, used) || used != value.size())
		return false;
	size = (value[0] == '+' || value[0] == '-') ? currentSize + number : number;
	return size > 0.0f;
}

// Leaves value as it was when the name, the '=' or a number is absent. For "size=20 width=1.5" and
// "width", the '=' is sought from the name onwards, so the 20 is passed over and 1.5 is stored.
void Renderer2D::ApplyFloatTag(const std::string& attributes, const char* name, float& value)
{
	const std::string lower = ToLower(attributes);
	const size_t at = lower.find(name);
	if (at == std::string::npos)
		return;
	const size_t equals = lower.find('=', at);
	if (equals == std::string::npos)
		return;
	const size_t end = lower.find_first_of(" \t/", equals + 1);
	const std::string number = TrimWhitespace(lower.substr(equals + 1, end == std::string::npos ? std::string::npos : end - equals - 1));
	float parsed = 0.0f;
	size_t used = 0;
	if (!number.empty() && LeadingFloat(number, parsed, used))
		value = parsed;
}

// Expects a '<' at index. On false, tag is untouched and the caller treats the '<' as plain text.
bool Renderer2D::ParseRichText(const std::u32string& codepoints, size_t index, RichTextTag& tag)
{
	// Bounds the search, so text full of unclosed '<' does not scan to its end for each one.
	const size_t last = std::min(codepoints.size(), size_t(index) + MaxTagLength + 1);
	size_t close = index + 1;
	while (close < last && codepoints[close] != U'>')
		close++;
	if (close >= last || close == index + 1)
		return false;

	std::string& text = t_Runs.TagText;
	text.clear();
	for (size_t i = index + 1; i < close; i++)
	{
		const char32_t c = codepoints[i];
		// ASCII only makes the narrowing to char lossless. A second '<' rejects the first, so in
		// "a < b <b>" the real tag still gets its own attempt.
		if (c > 127 || c == U'<' || c == U'\n')
			return false;
		text.push_back(char(c));
	}

	const bool closing = text[0] == '/';
	std::string_view body(text);
	if (closing)
		body.remove_prefix(1);
	// Whichever comes first, '=' or a space, ends the name: "color=red" gives color and red, while
	// "quad size=20 width=2" gives quad and the rest as its attributes.
	const size_t equals = body.find('=');
	const size_t space = body.find_first_of(" \t");
	std::string_view name = body, value;
	if (equals != std::string_view::npos && (space == std::string_view::npos || space > equals))
		name = body.substr(0, equals), value = body.substr(equals + 1);
	else if (space != std::string_view::npos)
		name = body.substr(0, space), value = body.substr(space + 1);

	const RichTextTagKind kind = KindOf(ToLower(std::string(name)));
	if (kind == RichTextTagKind::None)
		return false;
	if (closing && (!value.empty() || kind == RichTextTagKind::Quad))
		return false;
	if ((kind == RichTextTagKind::Bold || kind == RichTextTagKind::Italic) && !value.empty())
		return false;
	const bool needsValue = kind == RichTextTagKind::Size || kind == RichTextTagKind::Color || kind == RichTextTagKind::Material;
	if (!closing && needsValue && value.empty())
		return false;
	// A bad colour is refused here so that the tag stays visible; a size is only required to be
	// non-empty.
	glm::vec4 unused(0.0f);
	if (!closing && kind == RichTextTagKind::Color && !ParseColor(std::string(value), unused))
		return false;

	tag.Kind = kind;
	tag.IsClosing = closing;
	tag.Matched = false;
	// Copied because value points into the shared tag text, which the next parse overwrites.
	tag.Value.assign(value);
	tag.Codepoint = 0;
	tag.Start = index;
	tag.End = close + 1;
	return true;
}

void Renderer2D::BuildTextRuns(const std::u32string& codepoints, const TextParams& params, std::vector<TextGlyph>& out)
{
	if (!params.RichText || codepoints.find(U'<') == std::u32string::npos)
	{
		// Every field is written below: no clear first, which would construct each glyph twice.
		const size_t count = codepoints.size();
		out.resize(count);
		// Inputs in locals: the glyph stores could otherwise alias them and force reloads.
		const char32_t* in = codepoints.data();
		TextGlyph* glyphs = out.data();
		const float size = params.FontSize;
		const glm::vec4 color = params.Color;
		for (size_t i = 0; i < count; i++)
		{
			TextGlyph& glyph = glyphs[i];
			glyph.Codepoint = in[i];
			glyph.Size = size;
			glyph.Color = color;
			glyph.Bold = glyph.Italic = false;
			glyph.QuadWidth = -1.0f;
		}
		return;
	}

	out.clear();
	RunScratch& scratch = t_Runs;
	size_t count = 0;
	// The reference holds only until the next call, which may grow Tokens and move its elements.
	const auto nextToken = [&]() -> RichTextTag& {
		if (count == scratch.Tokens.size())
			scratch.Tokens.emplace_back();
		return scratch.Tokens[count++];
	};
	for (size_t i = 0; i < codepoints.size();)
	{
		RichTextTag& token = nextToken();
		if (codepoints[i] == U'<' && ParseRichText(codepoints, i, token))
		{
			i = token.End;
			continue;
		}
		// A reused token still has its old fields, so those read for plain characters are all set;
		// Value is not read for them.
		token.Kind = RichTextTagKind::None;
		token.IsClosing = token.Matched = false;
		token.Codepoint = codepoints[i];
		token.Start = i;
		token.End = i + 1;
		i++;
	}

	// A closing tag pairs with the nearest open tag of its kind; crossed pairs leave the others open.
	scratch.Open.clear();
	for (size_t i = 0; i < count; i++)
	{
		RichTextTag& token = scratch.Tokens[i];
		if (token.Kind == RichTextTagKind::None)
			continue;
		if (token.Kind == RichTextTagKind::Quad)
			token.Matched = true;
		else if (!token.IsClosing)
			scratch.Open.push_back(i);
		else
		{
			// In "<b><i></b></i>" the first close skips i and takes b, leaving i for the second
			// close. A close that finds no partner stays unmatched.
			for (size_t k = scratch.Open.size(); k-- > 0;)
			{
				RichTextTag& open = scratch.Tokens[scratch.Open[k]];
				if (open.Kind == token.Kind)
				{
					open.Matched = token.Matched = true;
					scratch.Open.erase(scratch.Open.begin() + std::ptrdiff_t(k));
					break;
				}
			}
		}
	}

	std::vector<float>& sizes = scratch.Sizes;
	std::vector<glm::vec4>& colors = scratch.Colors;
	// The base style stays at the bottom of each stack, so back() is valid throughout.
	sizes.assign(1, params.FontSize);
	colors.assign(1, params.Color);
	int bold = 0, italic = 0;
	for (size_t i = 0; i < count; i++)
	{
		const RichTextTag& token = scratch.Tokens[i];
		if (token.Kind == RichTextTagKind::None)
		{
			out.push_back(Styled(token.Codepoint, sizes.back(), colors.back(), bold, italic));
			continue;
		}
		if (!token.Matched)
		{
			// Copied from the source code points, so the tag shows exactly as typed, in the style
			// around it.
			for (uint64_t c = token.Start; c < token.End; c++)
				out.push_back(Styled(codepoints[c], sizes.back(), colors.back(), bold, italic));
			continue;
		}
		const int step = token.IsClosing ? -1 : 1;
		switch (token.Kind)
		{
		case RichTextTagKind::Bold: bold += step; break;
		case RichTextTagKind::Italic: italic += step; break;
		case RichTextTagKind::Size:
			if (!token.IsClosing)
			{
				// A value that is no positive number still counts: ParseFloat's result stands.
				float size = sizes.back();
				ParseFloat(token.Value, sizes.back(), params.FontSize, size);
				sizes.push_back(size);
			}
			else if (sizes.size() > 1)
				sizes.pop_back();
			break;
		case RichTextTagKind::Color:
			if (!token.IsClosing)
			{
				glm::vec4 color = colors.back();
				ParseColor(token.Value, color);
				// Fading the whole text also fades its coloured parts. The factor is the base
				// alpha, not the enclosing tag's, so nesting does not multiply it again.
				color.a *= params.Color.a;
				colors.push_back(color);
			}
			else if (colors.size() > 1)
				colors.pop_back();
			break;
		case RichTextTagKind::Quad:
		{
			// The quad defaults to the current text size and a width of one; layout advances by
			// width times size. The space is a placeholder, since the non-negative width keeps its
			// font glyph from being drawn.
			float size = sizes.back(), width = 1.0f;
			ApplyFloatTag(token.Value, "size", size);
			ApplyFloatTag(token.Value, "width", width);
			out.push_back({ U' ', size, colors.back(), false, false, width });
			break;
		}
		default: break; // material: only removed from the visible text
		}
	}
}

}
