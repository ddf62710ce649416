/*
 * Describes the types a script field can have and converts between their enum values, file names
 * and managed names. One table feeds all three conversions: it is indexed directly by enum value
 * and turned into two hash maps for the look-ups by name. The other functions take apart managed
 * type names and enum member texts, and pack collection values into the byte form the managed side
 * reads.
 */
#include "Scene/ScriptField.h"

#include <cstdlib>
#include <unordered_map>

namespace Zelvane {

namespace {

	struct TypeRow
	{
		ScriptFieldType Type;
		const char* Name;
		const char* ManagedName; // null: no managed name maps to the type
	};

	// The rows must stay in the order of the enum without gaps, because ScriptFieldTypeToString
	// uses the enum value as the row index. A new type needs its row at the same position.
	constexpr TypeRow s_TypeRows[] = {
		{ ScriptFieldType::None, "<None>", nullptr },
		{ ScriptFieldType::Float, "Float", "System.Single" },
		{ ScriptFieldType::Double, "Double", "System.Double" },
		{ ScriptFieldType::Char, "Char", "System.Char" },
		{ ScriptFieldType::Short, "Short", "System.Int16" },
		{ ScriptFieldType::Int, "Int", "System.Int32" },
		{ ScriptFieldType::Long, "Long", "System.Int64" },
		{ ScriptFieldType::Byte, "Byte", "System.Byte" },
		{ ScriptFieldType::UShort, "UShort", "System.UInt16" },
		{ ScriptFieldType::UInt, "UInt", "System.UInt32" },
		{ ScriptFieldType::ULong, "ULong", "System.UInt64" },
		{ ScriptFieldType::Bool, "Bool", "System.Boolean" },
		{ ScriptFieldType::Vector2, "Vector2", "ZelvaneEngine.Vector2" },
		{ ScriptFieldType::Vector3, "Vector3", "ZelvaneEngine.Vector3" },
		{ ScriptFieldType::Vector4, "Vector4", "ZelvaneEngine.Vector4" },
		{ ScriptFieldType::Color, "Color", "ZelvaneEngine.Color" },
		{ ScriptFieldType::Entity, "Entity", "ZelvaneEngine.Entity" },
		{ ScriptFieldType::Prefab, "Prefab", "ZelvaneEngine.Prefab" },
		{ ScriptFieldType::String, "String", "System.String" },
		{ ScriptFieldType::Enum, "Enum", nullptr },
		{ ScriptFieldType::AudioClip, "AudioClip", "ZelvaneEngine.AudioClip" },
		{ ScriptFieldType::Texture, "Texture", "ZelvaneEngine.Texture" },
		{ ScriptFieldType::Material, "Material", "ZelvaneEngine.Material" },
		{ ScriptFieldType::Mesh, "Mesh", "ZelvaneEngine.MeshAsset" },
		{ ScriptFieldType::Font, "Font", "ZelvaneEngine.Font" },
	};

	// Built before main and only read afterwards.
	const std::unordered_map<std::string, ScriptFieldType> s_ScriptFieldTypeByName = [] {
		// None has no entry, yet its name still reads back as None, since that is the answer for
		// every unknown name.
		std::unordered_map<std::string, ScriptFieldType> table;
		for (const TypeRow& row : s_TypeRows)
			if (row.Type != ScriptFieldType::None)
				table.emplace(row.Name, row.Type);
		return table;
	}();

	// Enum has no managed name here, so a look-up by managed name cannot return it.
	const std::unordered_map<std::string, ScriptFieldType> s_ScriptFieldTypeByManagedName = [] {
		std::unordered_map<std::string, ScriptFieldType> table;
		for (const TypeRow& row : s_TypeRows)
			if (row.ManagedName)
				table.emplace(row.ManagedName, row.Type);
		return table;
	}();

	// Bytes per collection item of each element type; strings are written with their length.
	size_t ItemSize(ScriptFieldType type)
	{
		// No size exceeds the 16 bytes of FieldValue::Data, which BuildCollectionBytes relies on
		// when it copies that many bytes from it. A type that reaches the default adds no bytes.
		switch (type)
		{
		case ScriptFieldType::Float: case ScriptFieldType::Int: case ScriptFieldType::UInt: case ScriptFieldType::Enum:
			return 4;
		case ScriptFieldType::Char: case ScriptFieldType::Short: case ScriptFieldType::UShort:
			return 2;
		case ScriptFieldType::Byte: case ScriptFieldType::Bool:
			return 1;
		case ScriptFieldType::Vector3:
			return 12;
		case ScriptFieldType::Vector4: case ScriptFieldType::Color:
			return 16;
		case ScriptFieldType::Double: case ScriptFieldType::Long: case ScriptFieldType::ULong: case ScriptFieldType::Vector2:
		case ScriptFieldType::Entity: case ScriptFieldType::Prefab: case ScriptFieldType::AudioClip: case ScriptFieldType::Texture:
		case ScriptFieldType::Material: case ScriptFieldType::Mesh: case ScriptFieldType::Font:
			return 8;
		default:
			return 0;
		}
	}

	void AppendU32(std::vector<uint8_t>& bytes, uint32_t value)
	{
		// Lowest byte first on any machine: 258 is appended as 2, 1, 0, 0.
		for (int shift = 0; shift < 32; shift += 8)
			bytes.push_back(uint8_t(value >> shift));
	}

}

std::string ScriptFieldTypeToString(ScriptFieldType type)
{
	// A negative enum value becomes a huge index here, so the one upper bound also catches it and
	// gives an empty string.
	const auto index = size_t(type);
	return index < std::size(s_TypeRows) ? s_TypeRows[index].Name : std::string();
}

ScriptFieldType ScriptFieldTypeFromString(const std::string& name)
{
	auto it = s_ScriptFieldTypeByName.find(name);
	return it != s_ScriptFieldTypeByName.end() ? it->second : ScriptFieldType::None;
}

ScriptFieldType ScriptFieldTypeFromManagedName(const std::string& managedName)
{
	auto it = s_ScriptFieldTypeByManagedName.find(managedName);
	return it != s_ScriptFieldTypeByManagedName.end() ? it->second : ScriptFieldType::None;
}

std::string GetListElementTypeName(const std::string& managedFullName)
{
	static const std::string marker = "List`1[[";
	if (managedFullName.size() < marker.size())
		return {};
	const size_t at = managedFullName.find(marker);
	if (at == std::string::npos)
		return {};
	const size_t start = at + marker.size();
	// The element name ends at the comma before its assembly name, or at the closing bracket if
	// there is none: "[[System.Int32, mscorlib" gives "System.Int32". For a list of lists the
	// result still contains the inner list's opening, which matches no managed name in the table.
	const size_t end = managedFullName.find_first_of(",]", start);
	if (end == std::string::npos)
		return {};
	return managedFullName.substr(start, end - start);
}

// Two bools, true and false, give 2, 0, 0, 0, 1, 0. The one string "ab" gives 1, 0, 0, 0, then 2,
// 0, 0, 0, then its two characters without a terminator.
std::vector<uint8_t> BuildCollectionBytes(const std::vector<FieldValue>& items, ScriptFieldType elementType)
{
	std::vector<uint8_t> bytes;
	AppendU32(bytes, uint32_t(items.size()));
	for (const FieldValue& item : items)
	{
		// String and Bool need their own branches: a string's content is not in Data, and a bool
		// is reduced to exactly 0 or 1.
		if (elementType == ScriptFieldType::String)
		{
			AppendU32(bytes, uint32_t(item.StringValue.size()));
			bytes.insert(bytes.end(), item.StringValue.begin(), item.StringValue.end());
		}
		else if (elementType == ScriptFieldType::Bool)
			bytes.push_back(item.Data[0] != 0 ? 1 : 0);
		else
			bytes.insert(bytes.end(), item.Data.begin(), item.Data.begin() + std::ptrdiff_t(ItemSize(elementType)));
	}
	return bytes;
}

// Both lists lose their former content even when nothing is parsed, and stay equally long, with a
// name and its value at the same index. "Idle=0;Run=5" gives the names Idle and Run with the
// values 0 and 5.
bool ParseEnumMembers(const std::string& text, std::vector<std::string>& names, std::vector<int64_t>& values)
{
	names.clear();
	values.clear();
	size_t start = 0;
	// The test includes the text's size, so an empty text or one ending in ';' makes a last round
	// with an empty piece, which is skipped for lack of '='. That round moves start past the size
	// and ends the loop.
	while (start <= text.size())
	{
		size_t end = text.find(';', start);
		if (end == std::string::npos)
			end = text.size();
		const std::string piece = text.substr(start, end - start);
		const size_t equals = piece.find('=');
		if (equals != std::string::npos)
		{
			names.push_back(piece.substr(0, equals));
			// The piece is a copy of its own, so the number cannot run on into the next member. A
			// value without digits reads as 0.
			values.push_back(std::strtoll(piece.c_str() + equals + 1, nullptr, 10));
		}
		start = end + 1;
	}
	return !names.empty();
}

}
