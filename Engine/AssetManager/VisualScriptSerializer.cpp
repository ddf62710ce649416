/*
 * Turns a visual script graph into YAML text and back. Saving writes the next id, the nodes and
 * then the links under one root map; loading hands the parsed root to a lambda that fills a fresh
 * graph through ReadNode, then resolves it. The two directions share key names and element order,
 * so both must change together.
 */
#include "AssetManager/VisualScriptSerializer.h"

#include "AssetManager/YamlAssetFile.h"
#include "Utils/YamlValues.h"

#include <yaml-cpp/yaml.h>

namespace Zelvane {

namespace {
	// Elements of an item of exactly N numbers, each 0 when it is not one; other lengths leave value.
	template<int N>
	void ReadFloats(const YAML::Node& node, glm::vec<N, float>& value)
	{
		// The null test comes first because size() throws on the node of a missing key, which
		// would fail the whole graph instead of leaving one value at its default.
		if (!node || node.size() != size_t(N))
			return;
		for (int i = 0; i < N; ++i)
			value[i] = node[i].as<float>(0.0f);
	}

	VisualScriptNode ReadNode(const YAML::Node& map)
	{
		VisualScriptNode node;
		node.Id = Yaml::ReadOr<int32_t>(map["Id"], node.Id);
		node.Type = Yaml::ReadText(map["Type"]);
		ReadFloats(map["Pos"], node.Position);
		node.FloatValue = Yaml::ReadOr<float>(map["Float"], node.FloatValue);
		ReadFloats(map["Vec3"], node.Vec3Value);
		node.StringValue = Yaml::ReadText(map["Str"]);
		node.BoolValue = Yaml::ReadOr<bool>(map["Bool"], node.BoolValue);
		return node;
	}

	void EmitNode(YAML::Emitter& out, const VisualScriptNode& node)
	{
		out << YAML::BeginMap;
		out << YAML::Key << "Id" << YAML::Value << node.Id;
		out << YAML::Key << "Type" << YAML::Value;
		Yaml::WriteText(out, node.Type);
		out << YAML::Key << "Pos" << YAML::Value << node.Position;
		out << YAML::Key << "Float" << YAML::Value << node.FloatValue;
		out << YAML::Key << "Vec3" << YAML::Value << node.Vec3Value;
		out << YAML::Key << "Str" << YAML::Value;
		Yaml::WriteText(out, node.StringValue);
		out << YAML::Key << "Bool" << YAML::Value << node.BoolValue;
		out << YAML::EndMap;
	}
}

std::string SerializeVisualScript(const VisualScript& graph)
{
	YAML::Emitter out;
	out << YAML::BeginMap << YAML::Key << "VisualScript" << YAML::Value << YAML::BeginMap;
	out << YAML::Key << "NextId" << YAML::Value << graph.NextId;
	out << YAML::Key << "Nodes" << YAML::Value << YAML::BeginSeq;
	for (const VisualScriptNode& node : graph.Nodes)
		EmitNode(out, node);
	out << YAML::EndSeq;
	out << YAML::Key << "Links" << YAML::Value << YAML::BeginSeq;
	// Links go out as one-line lists and are read back by position: pin 0 of node 3 into pin 1 of
	// node 7 becomes [3, 0, 7, 1].
	for (const VisualScriptLink& link : graph.Links)
		out << YAML::Flow << YAML::BeginSeq << link.FromNode << link.FromPin << link.ToNode << link.ToPin << YAML::EndSeq;
	out << YAML::EndSeq;
	out << YAML::EndMap << YAML::EndMap;
	return std::string(out.c_str()) + "\n";
}

Ref<VisualScript> DeserializeVisualScript(const std::string& text, AssetHandle handle, std::string_view source)
{
	Ref<VisualScript> graph = Ref<VisualScript>::Create();
	graph->Handle = handle;
	const bool read = ReadYamlAssetText(text, "VisualScript", source, [&](const YAML::Node& map) {
		graph->NextId = Yaml::ReadOr<int32_t>(map["NextId"], graph->NextId);
		if (const YAML::Node nodes = map["Nodes"])
			for (const auto& item : nodes)
				graph->Nodes.push_back(ReadNode(item));
		// A link without exactly four elements is dropped, while an element that is not an integer
		// reads as 0.
		if (const YAML::Node links = map["Links"])
			for (const auto& item : links)
				if (item.size() == 4)
					graph->Links.push_back({ item[0].as<int32_t>(0), item[1].as<int32_t>(0), item[2].as<int32_t>(0), item[3].as<int32_t>(0) });
	});
	// A graph left half filled by a failed read is dropped here and never reaches the caller.
	if (!read)
		return nullptr;
	// Has to follow the read, since it works on the nodes that the lambda has just added.
	graph->Resolve();
	return graph;
}

void VisualScriptAssetSerializer::Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const
{
	// The type test guards the cast; a null asset or one of another type writes nothing.
	if (asset && asset->GetAssetType() == AssetType::VisualScript)
		WriteAssetFile(metadata, SerializeVisualScript(*asset.As<VisualScript>()));
}

bool VisualScriptAssetSerializer::Load(const AssetMetadata& metadata, Ref<Asset>& asset) const
{
	Ref<VisualScript> graph = DeserializeVisualScript(ReadAssetFileText(metadata), metadata.Handle, metadata.FilePath.string());
	// On failure the caller's asset keeps its old value.
	if (!graph)
		return false;
	asset = graph;
	return true;
}

}
