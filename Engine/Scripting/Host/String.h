#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Coral {

// UTF-16 text as the managed side reads and writes it. A String made here or handed out by
// the managed side is owned by whoever holds it and released with Free.
struct String
{
	char16_t* Data = nullptr;
	int32_t Length = 0;

	static String New(std::string_view utf8);
	static void Free(String& text);

	std::string ToUTF8() const;
	explicit operator std::string() const { return ToUTF8(); }
};

// A String that frees itself; for arguments made from native text.
class ScopedString
{
public:
	explicit ScopedString(std::string_view utf8) : m_String(String::New(utf8)) {}
	~ScopedString() { String::Free(m_String); }
	ScopedString(const ScopedString&) = delete;
	ScopedString& operator=(const ScopedString&) = delete;

	String& Get() { return m_String; }
	operator const String&() const { return m_String; }

private:
	String m_String;
};

// Takes a String the managed side handed out: converts it and frees it.
std::string TakeString(String text);

}
