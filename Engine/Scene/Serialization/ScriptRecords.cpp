/*
 * Saves and loads the scripts attached to an entity, together with the field values set for them.
 * The values do not live in ScriptComponent but in ScriptFieldOverrides, by entity id, script
 * class name and field name, so the writer joins both sources and the reader splits them again.
 * The read context decides whether loaded values go into that store or into the context's own
 * collection. SceneSerializer's field functions convert single values and collections, with one
 * switch for writing and one for reading that must agree type by type.
 */
#include "Core/Log.h"
#include "Scene/SceneSerializer.h"
#include "Scene/SceneSystem.h"
#include "Scene/ScriptField.h"
#include "Scene/ScriptFieldOverrides.h"
#include "Scene/Serialization/ComponentRecord.h"

#include <algorithm>

namespace Zelvane {

using namespace Yaml;

namespace {

	// T has to be the type that ReadAs stores for the same field type, since Get and Set are both
	// called with it.
	template<typename T>
	void WriteAs(YAML::Emitter& out, const FieldValue& value) { Yaml::Write<T>(out, value.Get<T>()); }

	template<typename T>
	void ReadAs(const YAML::Node& node, FieldValue& value) { value.Set<T>(ReadStrict<T>(node)); }

	// Stands in for a field that has a stored value but is not declared by its script class. It
	// lives at namespace scope because WriteScript binds a reference to it.
	const ScriptField s_Undeclared{};

	// Without scripts every field is undeclared.
	const ScriptFieldMap& DeclaredFields(const std::string& className)
	{
		// Static, because the function returns a reference and a local map would be gone by the
		// time the caller uses it.
		static const ScriptFieldMap none;
		SceneScriptSystem* scripts = SceneSystems::Get().Scripts;
		return scripts ? scripts->GetEntityFields(className) : none;
	}

	void WriteScript(YAML::Emitter& out, const Entity& entity)
	{
		const auto& scripts = entity.GetComponent<ScriptComponent>();
		const UUID id = entity.GetUUID();
		// Looked up without creating an entry: writing leaves the store as it is.
		const EntityOverrideMap* overrides = ScriptFieldOverrides::Has(id) ? &ScriptFieldOverrides::Get(id) : nullptr;

		out << YAML::BeginMap;
		out << YAML::Key << "Enabled" << YAML::Value << scripts.Enabled;
		out << YAML::Key << "AttachedEntityScripts" << YAML::Value << YAML::BeginSeq;
		for (const AttachedEntityScript& script : scripts.AttachedEntityScripts)
		{
			out << YAML::BeginMap;
			out << YAML::Key << "Name" << YAML::Value << script.Name;
			out << YAML::Key << "Enabled" << YAML::Value << script.Enabled;
			const FieldValueMap* values = nullptr;
			// An entity without overrides, a script without an entry and an entry without values
			// all leave the pointer null, and the "FieldValues" key is then omitted.
			if (overrides)
				if (auto it = overrides->find(script.Name); it != overrides->end() && !it->second.empty())
					values = &it->second;
			if (values)
			{
				const ScriptFieldMap& fields = DeclaredFields(script.Name);
				// By field name, so that a saved file does not depend on the map's history.
				std::vector<const FieldValueMap::value_type*> sorted;
				// Collects pointers to the map's entries, so no values are copied. The map must
				// not change until the loop that writes them is done.
				for (const auto& entry : *values)
					sorted.push_back(&entry);
				std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });

				out << YAML::Key << "FieldValues" << YAML::Value << YAML::BeginSeq;
				for (const auto* entry : sorted)
				{
					// Type and collection flags are taken from the script's declaration, not from
					// the stored value, so the declaration decides how the value is written.
					auto declared = fields.find(entry->first);
					const ScriptField& field = declared != fields.end() ? declared->second : s_Undeclared;
					out << YAML::BeginMap;
					out << YAML::Key << "Name" << YAML::Value << entry->first;
					out << YAML::Key << "Type" << YAML::Value << ScriptFieldTypeToString(field.Type);
					// Left out for single values; ReadFieldValues takes a missing "IsCollection"
					// as false.
					if (field.IsCollection)
					{
						out << YAML::Key << "IsCollection" << YAML::Value << true;
						out << YAML::Key << "IsList" << YAML::Value << field.IsList;
					}
					out << YAML::Key << "Value" << YAML::Value;
					SceneSerializer::WriteFieldValue(out, field, entry->second);
					out << YAML::EndMap;
				}
				out << YAML::EndSeq;
			}
			out << YAML::EndMap;
		}
		out << YAML::EndSeq << YAML::EndMap;
	}

	// Adds to the map it is given: a name in the file replaces the entry, a name that is absent
	// leaves its entry alone, and of two equal names the later wins. An entry lacking name, type
	// or value is skipped.
	void ReadFieldValues(const YAML::Node& entries, FieldValueMap& values)
	{
		for (const YAML::Node& entry : entries)
		{
			const YAML::Node name = entry["Name"];
			const YAML::Node type = entry["Type"];
			const YAML::Node value = entry["Value"];
			if (!name || !type || !value)
				continue;
			const YAML::Node isCollection = entry["IsCollection"];
			// Read into a fresh value and moved in at the end, so nothing of an older value
			// remains and a read that throws leaves the existing entry as it was.
			FieldValue read;
			SceneSerializer::ReadFieldValue(ScriptFieldTypeFromString(type.as<std::string>()), value, read,
				isCollection ? isCollection.as<bool>() : false);
			values[name.as<std::string>()] = std::move(read);
		}
	}

	void ReadScript(const YAML::Node& block, Entity& entity, RecordReadContext& context)
	{
		auto& component = entity.AddComponent<ScriptComponent>();
		component.Enabled = ReadOr(block["Enabled"], true);
		const YAML::Node scripts = block["AttachedEntityScripts"];
		if (!scripts)
			return;
		const UUID id = entity.GetUUID();
		for (const YAML::Node& script : scripts)
		{
			// A script without a name is skipped before it is attached, along with its field
			// values.
			const YAML::Node nameNode = script["Name"];
			if (!nameNode)
				continue;
			const std::string name = nameNode.as<std::string>();
			const bool enabled = ReadOr(script["Enabled"], true);
			// The reference is taken again: reading values may not touch the component list.
			entity.GetComponent<ScriptComponent>().AttachedEntityScripts.push_back({ name, enabled });

			// The script is attached by now, so one without stored values is kept too.
			const YAML::Node entries = script["FieldValues"];
			if (!entries)
				continue;
			// Scene mode merges into the store's values (an id and class that occur twice share
			// them); collect mode takes the file's values only.
			if (context.CollectOverrides)
			{
				FieldValueMap values;
				ReadFieldValues(entries, values);
				// Assigns the whole map, so if the same id and class come up again, the later
				// values replace the earlier ones.
				context.Collected[id][name] = std::move(values);
			}
			else
			{
				// Works on a copy and puts it back after reading. If the store has Speed and
				// Health and the file lists just Speed, Health survives. The store is looked up
				// anew for the second access instead of holding a reference across the read.
				FieldValueMap values = ScriptFieldOverrides::Get(id)[name];
				ReadFieldValues(entries, values);
				ScriptFieldOverrides::Get(id)[name] = std::move(values);
			}
		}
	}

}

// For a collection, field.Type is the type of the elements: an int collection of 1, 2 and 3
// becomes [1, 2, 3], and an empty one an empty list.
void SceneSerializer::WriteFieldValue(YAML::Emitter& out, const ScriptField& field, const FieldValue& value)
{
	if (!field.IsCollection)
	{
		WriteScalarFieldValue(out, field.Type, value);
		return;
	}
	out << YAML::Flow << YAML::BeginSeq;
	for (const FieldValue& item : value.Items)
		WriteScalarFieldValue(out, field.Type, item);
	out << YAML::EndSeq;
}

// There is no default case, so a new field type needs a line here and a matching one in
// ReadScalarFieldValue, with the same C++ type in both.
void SceneSerializer::WriteScalarFieldValue(YAML::Emitter& out, ScriptFieldType type, const FieldValue& value)
{
	switch (type)
	{
	// Something has to be emitted even here, because WriteScript has already put out the "Value"
	// key.
	case ScriptFieldType::None: out << ""; break;
	case ScriptFieldType::Float: WriteAs<float>(out, value); break;
	case ScriptFieldType::Double: WriteAs<double>(out, value); break;
	// Stored as a 16-bit number and not as text, so the letter A appears as 65.
	case ScriptFieldType::Char: WriteAs<uint16_t>(out, value); break;
	case ScriptFieldType::Short: WriteAs<int16_t>(out, value); break;
	case ScriptFieldType::Int: WriteAs<int32_t>(out, value); break;
	case ScriptFieldType::Long: WriteAs<int64_t>(out, value); break;
	// Widened first, because the emitter treats an 8-bit value as a character; 65 would otherwise
	// come out as A.
	case ScriptFieldType::Byte: out << uint32_t(value.Get<uint8_t>()); break;
	case ScriptFieldType::UShort: WriteAs<uint16_t>(out, value); break;
	case ScriptFieldType::UInt: WriteAs<uint32_t>(out, value); break;
	case ScriptFieldType::ULong: WriteAs<uint64_t>(out, value); break;
	case ScriptFieldType::Bool: WriteAs<bool>(out, value); break;
	case ScriptFieldType::Vector2: WriteAs<glm::vec2>(out, value); break;
	case ScriptFieldType::Vector3: WriteAs<glm::vec3>(out, value); break;
	case ScriptFieldType::Vector4:
	case ScriptFieldType::Color: WriteAs<glm::vec4>(out, value); break;
	case ScriptFieldType::String: out << value.StringValue; break;
	case ScriptFieldType::Enum: WriteAs<int32_t>(out, value); break;
	// References to entities and assets are stored as their 64-bit ids.
	case ScriptFieldType::Entity:
	case ScriptFieldType::Prefab:
	case ScriptFieldType::AudioClip:
	case ScriptFieldType::Texture:
	case ScriptFieldType::Material:
	case ScriptFieldType::Mesh:
	case ScriptFieldType::Font: WriteAs<uint64_t>(out, value); break;
	}
}

void SceneSerializer::ReadFieldValue(ScriptFieldType type, const YAML::Node& node, FieldValue& value, bool isCollection)
{
	if (!isCollection)
	{
		ReadScalarFieldValue(type, node, value);
		return;
	}
	// Drops items from an earlier read, so the value holds just the file's elements. An empty list
	// leaves it empty.
	value.Items.clear();
	for (const YAML::Node& element : node)
		ReadScalarFieldValue(type, element, value.Items.emplace_back());
}

void SceneSerializer::ReadScalarFieldValue(ScriptFieldType type, const YAML::Node& node, FieldValue& value)
{
	switch (type)
	{
	// Logs and leaves the value untouched; ReadFieldValues still stores it under the field's name.
	case ScriptFieldType::None: ZV_CORE_INFO("Unknown value type detected in file"); break;
	case ScriptFieldType::Float: ReadAs<float>(node, value); break;
	case ScriptFieldType::Double: ReadAs<double>(node, value); break;
	case ScriptFieldType::Char: ReadAs<uint16_t>(node, value); break;
	case ScriptFieldType::Short: ReadAs<int16_t>(node, value); break;
	case ScriptFieldType::Int: ReadAs<int32_t>(node, value); break;
	case ScriptFieldType::Long: ReadAs<int64_t>(node, value); break;
	// The counterpart of the widened write. Only the low 8 bits are kept, so 300 in a file becomes
	// 44.
	case ScriptFieldType::Byte: value.Set<uint8_t>(uint8_t(ReadStrict<uint32_t>(node) & 0xFF)); break;
	case ScriptFieldType::UShort: ReadAs<uint16_t>(node, value); break;
	case ScriptFieldType::UInt: ReadAs<uint32_t>(node, value); break;
	case ScriptFieldType::ULong: ReadAs<uint64_t>(node, value); break;
	case ScriptFieldType::Bool: ReadAs<bool>(node, value); break;
	case ScriptFieldType::Vector2: ReadAs<glm::vec2>(node, value); break;
	case ScriptFieldType::Vector3: ReadAs<glm::vec3>(node, value); break;
	case ScriptFieldType::Vector4:
	case ScriptFieldType::Color: ReadAs<glm::vec4>(node, value); break;
	// Strings have their own member and do not go through Set.
	case ScriptFieldType::String: value.StringValue = node.as<std::string>(); break;
	case ScriptFieldType::Enum: ReadAs<int32_t>(node, value); break;
	case ScriptFieldType::Entity:
	case ScriptFieldType::Prefab:
	case ScriptFieldType::AudioClip:
	case ScriptFieldType::Texture:
	case ScriptFieldType::Material:
	case ScriptFieldType::Mesh:
	case ScriptFieldType::Font: ReadAs<uint64_t>(node, value); break;
	}
}

void AddScriptRecords(std::vector<ComponentRecord>& records)
{
	records.push_back({ "ScriptComponent", &HasComponentOf<ScriptComponent>, &WriteScript, &ReadScript });
}

}
