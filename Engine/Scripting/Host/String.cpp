/*
 * Converts between UTF-8 and the UTF-16 strings exchanged with the managed side. New allocates
 * with malloc and Free releases with free, so the two must change together.
 */
#include "Scripting/Host/String.h"
#include "Utils/StringUtils.h"

#include <cstdlib>
#include <cstring>

namespace Coral {

namespace {

	// Decodes one code point; malformed input gives U+FFFD and skips one byte.
	char32_t DecodeUTF8(std::string_view text, size_t& i)
	{
		const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
		unsigned char lead = byte(i);
		// The high bits of the lead byte give the length: 0xE2 >> 4 is 0xE, so 3 bytes. A stray
		// continuation byte such as 0x82 matches no case and gives 0.
		size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
		if (length == 0 || i + length > text.size())
		{
			++i;
			return 0xFFFD;
		}
		// The mask drops the length bits: for 3 bytes 0x7F >> 3 is 0x0F, so E2 82 AC starts at 2
		// and ends as 0x20AC.
		char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
		for (size_t k = 1; k < length; ++k)
		{
			if ((byte(i + k) & 0xC0) != 0x80)
			{
				++i;
				return 0xFFFD;
			}
			cp = (cp << 6) | (byte(i + k) & 0x3F);
		}
		i += length;
		return cp;
	}

}

String String::New(std::string_view utf8)
{
	std::u16string wide;
	wide.reserve(utf8.size());
	for (size_t i = 0; i < utf8.size();)
	{
		char32_t cp = DecodeUTF8(utf8, i);
		if (cp >= 0x10000)
		{
			// Splits into a surrogate pair: U+1F600 leaves 0xF600, which gives 0xD83D and 0xDE00.
			cp -= 0x10000;
			wide += char16_t(0xD800 + (cp >> 10));
			wide += char16_t(0xDC00 + (cp & 0x3FF));
		}
		else
			wide += char16_t(cp);
	}
	String result;
	result.Length = int32_t(wide.size());
	// The extra unit holds the terminating zero, which Length does not count.
	result.Data = static_cast<char16_t*>(std::malloc((wide.size() + 1) * sizeof(char16_t)));
	std::memcpy(result.Data, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
	return result;
}

void String::Free(String& text)
{
	std::free(text.Data);
	text.Data = nullptr;
	text.Length = 0;
}

std::string String::ToUTF8() const
{
	std::string out;
	if (!Data)
		return out;
	out.reserve(size_t(Length));
	for (int32_t i = 0; i < Length; ++i)
	{
		char32_t unit = Data[i];
		// A high surrogate counts only with a low one right after it; a lone half becomes U+FFFD.
		if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < Length && Data[i + 1] >= 0xDC00 && Data[i + 1] < 0xE000)
		{
			unit = 0x10000 + ((unit - 0xD800) << 10) + (Data[i + 1] - 0xDC00);
			++i;
		}
		else if (unit >= 0xD800 && unit < 0xE000)
			unit = 0xFFFD;
		Zelvane::Utils::AppendUtf8(out, unit);
	}
	return out;
}

std::string TakeString(String text)
{
	std::string result = text.ToUTF8();
	String::Free(text);
	return result;
}

}
