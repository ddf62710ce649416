#pragma once

#include "Utils/YamlValues.h"

#include <tuple>
#include <type_traits>

namespace Zelvane::Yaml {

// How a key that is missing or does not convert is read.
enum class Missing : uint8_t
{
	Keep,      // the field keeps its present value
	Fallback,  // the field takes the stated value
	IfPresent, // absent: the field keeps its value; present but unconvertible: the stated value
	Strict,    // absent: the stated value; present: it must convert
	StrictKeep, // absent: the field keeps its value; present: it must convert
	Required,  // it must be there and convert
	WriteOnly, // written from the table, read by the record's own code
};

// One key of a record: its name, the member it stores, and the rule for a missing value.
template<typename C, typename T>
struct Field
{
	const char* Key;
	T C::*Member;
	Missing Rule;
	T Value;
};

// The unused value of rules without a fallback; a UUID must not draw a random one.
template<typename T>
T Blank()
{
	if constexpr (std::is_same_v<T, UUID>)
		return UUID(0);
	else
		return T{};
}

// A default-made record, made once: where the tables take their fallbacks from.
template<typename C>
const C& Defaults()
{
	static const C defaults{};
	return defaults;
}

// Falls back to the member's value in a default-made record, so the default is written once.
template<typename C, typename T>
Field<C, T> Def(const char* key, T C::*member) { return { key, member, Missing::Fallback, Defaults<C>().*member }; }
// A fallback that is not the member's initialiser.
template<typename C, typename T, typename V>
Field<C, T> Def(const char* key, T C::*member, const V& fallback) { return { key, member, Missing::Fallback, T(fallback) }; }
template<typename C, typename T>
Field<C, T> Keep(const char* key, T C::*member) { return { key, member, Missing::Keep, Blank<T>() }; }
template<typename C, typename T, typename V>
Field<C, T> IfPresent(const char* key, T C::*member, const V& fallback) { return { key, member, Missing::IfPresent, T(fallback) }; }
template<typename C, typename T>
Field<C, T> StrictKeep(const char* key, T C::*member) { return { key, member, Missing::StrictKeep, Blank<T>() }; }
template<typename C, typename T, typename V>
Field<C, T> Strict(const char* key, T C::*member, const V& absent) { return { key, member, Missing::Strict, T(absent) }; }
template<typename C, typename T>
Field<C, T> Required(const char* key, T C::*member) { return { key, member, Missing::Required, Blank<T>() }; }
template<typename C, typename T>
Field<C, T> WriteOnly(const char* key, T C::*member) { return { key, member, Missing::WriteOnly, Blank<T>() }; }

// The field's class may be a base of the object's.
template<typename C, typename B, typename T>
void ReadField(const YAML::Node& map, C& object, const Field<B, T>& field)
{
	T& member = object.*field.Member;
	switch (field.Rule)
	{
	case Missing::Keep: member = ReadOr<T>(map[field.Key], member); break;
	case Missing::Fallback: member = ReadOr<T>(map[field.Key], field.Value); break;
	case Missing::IfPresent:
		if (const YAML::Node node = map[field.Key])
			member = ReadOr<T>(node, field.Value);
		break;
	case Missing::Strict:
		if (const YAML::Node node = map[field.Key])
			member = ReadStrict<T>(node);
		else
			member = field.Value;
		break;
	case Missing::StrictKeep:
		if (const YAML::Node node = map[field.Key])
			member = ReadStrict<T>(node);
		break;
	case Missing::Required: member = ReadStrict<T>(map[field.Key]); break;
	case Missing::WriteOnly: break;
	}
}

template<typename C, typename B, typename T>
void WriteField(YAML::Emitter& out, const C& object, const Field<B, T>& field)
{
	out << YAML::Key << field.Key << YAML::Value;
	Write<T>(out, object.*field.Member);
}

// Reads every key of a table; the keys may stand in any order in the map.
template<typename C, typename... Fields>
void ReadFields(const YAML::Node& map, C& object, const std::tuple<Fields...>& table)
{
	std::apply([&](const auto&... field) { (ReadField(map, object, field), ...); }, table);
}

// Writes the keys of a table in table order, into an open map.
template<typename C, typename... Fields>
void WriteFields(YAML::Emitter& out, const C& object, const std::tuple<Fields...>& table)
{
	std::apply([&](const auto&... field) { (WriteField(out, object, field), ...); }, table);
}

// A flat record written as its own map.
template<typename C, typename... Fields>
void WriteMap(YAML::Emitter& out, const C& object, const std::tuple<Fields...>& table)
{
	out << YAML::BeginMap;
	WriteFields(out, object, table);
	out << YAML::EndMap;
}

}
