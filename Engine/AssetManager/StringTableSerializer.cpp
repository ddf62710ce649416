/*
 * Converts string tables to YAML text and back: a list of languages, then entries that each hold a
 * key and a list of texts. WriteTexts and ReadTexts handle both kinds of list, so languages and
 * values follow the same rules. A loaded table has at least one language and has its keys indexed
 * before it is handed out.
 */
#include "AssetManager/StringTableSerializer.h"

#include "AssetManager/YamlAssetFile.h"
#include "Utils/YamlValues.h"

#include <yaml-cpp/yaml.h>

namespace Zelvane {

namespace {

	void WriteTexts(YAML::Emitter& out, const std::vector<std::string>& texts)
	{
		// Flow style keeps the list on one line, as in [Yes, Oui].
		out << YAML::Flow << YAML::BeginSeq;
		for (const std::string& text : texts)
			Yaml::WriteText(out, text);
		out << YAML::EndSeq;
	}

	// One text per item in file order: a scalar's text, "null" for a null, empty for anything
	// else (a map in place of the sequence gives one per pair).
	void ReadTexts(const YAML::Node& node, std::vector<std::string>& texts)
	{
		if (!node || (!node.IsSequence() && !node.IsMap()))
			return;
		for (const auto& item : node)
			texts.push_back(Yaml::ReadText(item));
	}

}

std::string SerializeStringTable(const StringTable& table)
{
	YAML::Emitter out;
	out << YAML::BeginMap << YAML::Key << "StringTable" << YAML::Value << YAML::BeginMap;
	out << YAML::Key << "Languages" << YAML::Value;
	WriteTexts(out, table.Languages);
	out << YAML::Key << "Entries" << YAML::Value << YAML::BeginSeq;
	for (const StringTableEntry& entry : table.Entries)
	{
		out << YAML::BeginMap;
		out << YAML::Key << "Key" << YAML::Value;
		Yaml::WriteText(out, entry.Key);
		out << YAML::Key << "Values" << YAML::Value;
		WriteTexts(out, entry.Values);
		out << YAML::EndMap;
	}
	out << YAML::EndSeq;
	out << YAML::EndMap << YAML::EndMap;
	return std::string(out.c_str()) + "\n";
}

Ref<StringTable> DeserializeStringTable(const std::string& text, AssetHandle handle, std::string_view source)
{
	Ref<StringTable> table = Ref<StringTable>::Create();
	table->Handle = handle;
	// ReadTexts appends, so languages a new table might start with would otherwise stand before
	// those of the file.
	table->Languages.clear();
	const bool read = ReadYamlAssetText(text, "StringTable", source, [&](const YAML::Node& root) {
		ReadTexts(root["Languages"], table->Languages);
		const YAML::Node entries = root["Entries"];
		// Leaves only the lambda: a table without entries still loads, with its languages.
		if (!entries || (!entries.IsSequence() && !entries.IsMap()))
			return;
		for (const auto& item : entries)
		{
			// The reference holds only until the next emplace_back, which may move the entries.
			StringTableEntry& entry = table->Entries.emplace_back();
			entry.Key = Yaml::ReadText(item["Key"]);
			// The number of values is not compared with the number of languages: with two
			// languages and Values of [Yes], the entry holds one text.
			ReadTexts(item["Values"], entry.Values);
		}
	});
	if (!read)
		return nullptr;
	if (table->Languages.empty())
		table->Languages.push_back("English");
	// Comes last, when Entries is complete and no key changes any more.
	table->IndexKeys();
	return table;
}

void StringTableAssetSerializer::Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const
{
	// Does nothing for a null asset or one of another type.
	if (asset && asset->GetAssetType() == AssetType::StringTable)
		WriteAssetFile(metadata, SerializeStringTable(*asset.As<StringTable>()));
}

bool StringTableAssetSerializer::Load(const AssetMetadata& metadata, Ref<Asset>& asset) const
{
	Ref<StringTable> table = DeserializeStringTable(ReadAssetFileText(metadata), metadata.Handle, metadata.FilePath.string());
	if (!table)
		return false;
	asset = table;
	return true;
}

}
