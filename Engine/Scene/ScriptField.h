#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zelvane {

enum class ScriptFieldType : int32_t
{
	None = 0,
	Float, Double, Char, Short, Int, Long, Byte, UShort, UInt, ULong, Bool,
	Vector2, Vector3, Vector4, Color,
	Entity, Prefab, String, Enum,
	AudioClip, Texture, Material, Mesh, Font,
};

// One stored field value, as scene and prefab files keep it. Data holds every type but String,
// little-endian, exactly as the managed field holds it.
struct FieldValue
{
	std::array<uint8_t, 16> Data{};
	std::string StringValue;
	std::vector<FieldValue> Items; // elements of a collection value

	template<typename T>
	T Get() const
	{
		static_assert(sizeof(T) <= 16);
		T value;
		std::memcpy(&value, Data.data(), sizeof(T));
		return value;
	}

	template<typename T>
	void Set(const T& value)
	{
		static_assert(sizeof(T) <= 16);
		Data.fill(0);
		std::memcpy(Data.data(), &value, sizeof(T));
	}
};

struct ScriptField
{
	std::string Name;
	bool ShowInEditor = false;
	ScriptFieldType Type = ScriptFieldType::None; // for collections the element type
	FieldValue DefaultValue;
	bool IsCollection = false;
	bool IsList = false;
	std::vector<std::string> EnumNames;
	std::vector<int64_t> EnumValues;
};

using ScriptFieldMap = std::unordered_map<std::string, ScriptField>;
using FieldValueMap = std::unordered_map<std::string, FieldValue>;
using EntityOverrideMap = std::unordered_map<std::string, FieldValueMap>; // class name -> stored values

std::string ScriptFieldTypeToString(ScriptFieldType type);
ScriptFieldType ScriptFieldTypeFromString(const std::string& name);
ScriptFieldType ScriptFieldTypeFromManagedName(const std::string& managedName);

// Element type of a generic list ("System.Int32" for a list of ints); empty for anything else.
std::string GetListElementTypeName(const std::string& managedFullName);

// The bytes the managed "SetCollectionBytes" reads: a u32 count, then each item by element type.
std::vector<uint8_t> BuildCollectionBytes(const std::vector<FieldValue>& items, ScriptFieldType elementType);

// Parses "Name=Value;Name=Value"; pieces without '=' are skipped. True when a member was read.
bool ParseEnumMembers(const std::string& text, std::vector<std::string>& names, std::vector<int64_t>& values);

}
