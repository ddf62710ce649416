#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Zelvane::Utils {

// Pieces between any of the delimiter characters; empty pieces are dropped.
std::vector<std::string> SplitString(const std::string& text, const std::string& delimiters);
std::vector<std::string> SplitString(const std::string& text, char delimiter);

// Like SplitString, except that the piece after the last delimiter is always kept,
// so "a/b/" gives "a", "b", "" and an empty text gives one empty piece.
std::vector<std::string> SplitStringView(std::string_view text, std::string_view delimiters);

// Byte-wise lower case through the C library's tolower.
std::string ToLowerCopy(std::string_view text);

// The code point's UTF-8 bytes appended.
void AppendUtf8(std::string& out, char32_t codePoint);

// UTF-8 continuation bytes are 10xxxxxx.
inline bool IsUtf8Continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The index itself, or the start of the UTF-8 sequence it points into; at most the text's length.
size_t Utf8SequenceStart(const std::string& text, size_t index);

// Each '\' turned into '/', so that a path written on Windows reads as a generic one.
std::string ForwardSlashes(std::string path);

}
