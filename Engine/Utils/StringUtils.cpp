/*
 * Helpers for splitting text, normalising case and slashes, and handling UTF-8 by bytes. They work
 * on copies or append to the caller's string.
 */
#include "Utils/StringUtils.h"

#include <algorithm>
#include <cctype>

namespace Zelvane::Utils {

std::vector<std::string> SplitString(const std::string& text, const std::string& delimiters)
{
	std::vector<std::string> pieces;
	size_t start = text.find_first_not_of(delimiters);
	while (start != std::string::npos)
	{
		const size_t end = text.find_first_of(delimiters, start);
		// At the last piece end is npos: substr stops at the text's end, and the next search
		// returns npos, ending the loop.
		pieces.push_back(text.substr(start, end - start));
		start = text.find_first_not_of(delimiters, end);
	}
	return pieces;
}

std::vector<std::string> SplitString(const std::string& text, char delimiter)
{
	return SplitString(text, std::string(1, delimiter));
}

std::vector<std::string> SplitStringView(std::string_view text, std::string_view delimiters)
{
	std::vector<std::string> pieces;
	size_t start = 0;
	while (start <= text.size())
	{
		const size_t end = delimiters.empty() ? std::string_view::npos : text.find_first_of(delimiters, start);
		// For "a/b/" the last start is 4, the text's size, and end is npos, so an empty piece is
		// added. A leading or doubled delimiter gives end == start and adds nothing.
		if (end != start)
			pieces.emplace_back(text.substr(start, end - start));
		if (end == std::string_view::npos)
			break;
		start = end + 1;
	}
	return pieces;
}

std::string ToLowerCopy(std::string_view text)
{
	std::string result(text);
	// The unsigned cast matters: tolower is undefined for negative values other than EOF.
	for (char& c : result)
		c = char(std::tolower(static_cast<unsigned char>(c)));
	return result;
}

std::string ForwardSlashes(std::string path)
{
	std::replace(path.begin(), path.end(), '\\', '/');
	return path;
}

size_t Utf8SequenceStart(const std::string& text, size_t index)
{
	index = std::min(index, text.size());
	// In a text holding the bytes C3 A9, index 1 steps back to 0, while index 2, the end, stays.
	while (index > 0 && index < text.size() && IsUtf8Continuation(text[index]))
		--index;
	return index;
}

void AppendUtf8(std::string& out, char32_t cp)
{
	if (cp < 0x80)
		out += char(cp);
	else if (cp < 0x800)
	{
		out += char(0xC0 | (cp >> 6));
		out += char(0x80 | (cp & 0x3F));
	}
	else if (cp < 0x10000)
	{
		// U+20AC becomes E2 82 AC: the top 4 bits, then two groups of 6.
		out += char(0xE0 | (cp >> 12));
		out += char(0x80 | ((cp >> 6) & 0x3F));
		out += char(0x80 | (cp & 0x3F));
	}
	else
	{
		out += char(0xF0 | (cp >> 18));
		out += char(0x80 | ((cp >> 12) & 0x3F));
		out += char(0x80 | ((cp >> 6) & 0x3F));
		out += char(0x80 | (cp & 0x3F));
	}
}

}
