#pragma once

#include "Core/UUID.h"

#include <glm/glm.hpp>
#include <yaml-cpp/yaml.h>

#include <cstdint>
#include <string>
#include <vector>

// Value forms shared by scene files and the engine's YAML asset files: vectors are flow
// sequences read only at their exact length, floats keep 9 significant digits and doubles 17
// (the emitter's defaults), ids and handles are unsigned 64-bit decimals.

namespace YAML {

template<>
struct convert<glm::vec2>
{
	static Node encode(const glm::vec2& v);
	// Another length does not convert; an element that is not a number throws.
	static bool decode(const Node& node, glm::vec2& v);
};

template<>
struct convert<glm::vec3>
{
	static Node encode(const glm::vec3& v);
	static bool decode(const Node& node, glm::vec3& v);
};

template<>
struct convert<glm::vec4>
{
	static Node encode(const glm::vec4& v);
	static bool decode(const Node& node, glm::vec4& v);
};

Emitter& operator<<(Emitter& out, const glm::vec2& v);
Emitter& operator<<(Emitter& out, const glm::vec3& v);
Emitter& operator<<(Emitter& out, const glm::vec4& v);

}

namespace Zelvane::Yaml {

// Reads with a fallback for a missing or unconvertible value; errors raised inside a decode
// (a vector element that is not a number) pass through, as the library lets them.
template<typename T>
T ReadOr(const YAML::Node& node, const T& fallback)
{
	return node.as<T>(fallback);
}

// 8-bit enumerations are kept as read within their width: the file holds an int.
template<>
inline uint8_t ReadOr<uint8_t>(const YAML::Node& node, const uint8_t& fallback)
{
	return uint8_t(node.as<int32_t>(fallback) & 0xFF);
}

template<>
inline UUID ReadOr<UUID>(const YAML::Node& node, const UUID& fallback)
{
	return UUID(node.as<uint64_t>(uint64_t(fallback)));
}

// No fallback: a missing or unconvertible value raises the library's conversion error.
template<typename T>
T ReadStrict(const YAML::Node& node)
{
	return node.as<T>();
}

template<>
inline uint8_t ReadStrict<uint8_t>(const YAML::Node& node)
{
	return uint8_t(node.as<int32_t>() & 0xFF);
}

template<>
inline UUID ReadStrict<UUID>(const YAML::Node& node)
{
	return UUID(node.as<uint64_t>());
}

template<typename T>
void Write(YAML::Emitter& out, const T& value)
{
	out << value;
}

template<>
inline void Write<uint8_t>(YAML::Emitter& out, const uint8_t& value)
{
	out << int32_t(value);
}

template<>
inline void Write<UUID>(YAML::Emitter& out, const UUID& value)
{
	out << uint64_t(value);
}

// Text of a scalar (a null reads as "null"); a sequence, a map or a missing key gives fallback.
inline std::string ReadText(const YAML::Node& node, const std::string& fallback = std::string())
{
	return node.as<std::string>(fallback);
}

// Parses the text's first document like YAML::Load, but raises the library's parse error at an
// anchor or an alias: through them a few hundred bytes can stand for a tree far too large to walk,
// and files written by the engine never hold them.
YAML::Node LoadWithoutAliases(const std::string& text);

// Writes text so that it reads back byte for byte: the emitter leaves a carriage return
// unquoted, where the reader takes it for part of a line break.
void WriteText(YAML::Emitter& out, const std::string& text);

// The bytes of a base64 scalar; anything else raises the library's conversion error. Bytes
// above 0x7F are refused before the library's decoder, which would index its table with them.
std::vector<uint8_t> ReadBinary(const YAML::Node& node);

}
