/*
 * Turns an animator graph into YAML text and back, and plugs both directions into the asset
 * serializer interface. The writing helpers nest the way the data does, from graph to layers to
 * states to transitions, and the reading helpers mirror them key by key. Small records such as
 * conditions, curve points, parameters and blend tree children are stored as bare sequences, so
 * their element order is the format and must change on both sides together. Missing values fall
 * back to defaults, while a map in place of a list throws a YAML exception that ends the read.
 */
#include "AssetManager/AnimatorGraphSerializer.h"

#include "AssetManager/YamlAssetFile.h"
#include "Utils/YamlValues.h"

#include <yaml-cpp/yaml.h>

namespace Zelvane {

namespace {

	// Writing

	void WriteKeyText(YAML::Emitter& out, const char* key, const std::string& text)
	{
		out << YAML::Key << key << YAML::Value;
		Yaml::WriteText(out, text);
	}

	template<typename T>
	void WriteKey(YAML::Emitter& out, const char* key, const T& value)
	{
		out << YAML::Key << key << YAML::Value << value;
	}

	void WriteAnimatorTransition(YAML::Emitter& out, const AnimatorTransition& transition)
	{
		out << YAML::BeginMap;
		WriteKey(out, "ToState", transition.ToState);
		WriteKey(out, "HasExitTime", transition.HasExitTime);
		WriteKey(out, "ExitTime", transition.ExitTime);
		WriteKey(out, "Duration", transition.Duration);
		out << YAML::Key << "Conditions" << YAML::Value << YAML::BeginSeq;
		for (const AnimatorCondition& condition : transition.Conditions)
		{
			// Flow is a local setting of the emitter that covers just the next sequence, so it is
			// repeated for each condition. The result is an inline item such as [Speed, 1, 0.5],
			// read back by position.
			out << YAML::Flow << YAML::BeginSeq;
			Yaml::WriteText(out, condition.Parameter);
			out << condition.Mode << condition.Threshold << YAML::EndSeq;
		}
		out << YAML::EndSeq;
		out << YAML::Key << "BlendCurve" << YAML::Value << YAML::BeginSeq;
		for (const BlendCurvePoint& point : transition.BlendCurve)
			out << YAML::Flow << YAML::BeginSeq << point.Time << point.Value << point.InTangent << point.OutTangent << YAML::EndSeq;
		out << YAML::EndSeq << YAML::EndMap;
	}

	void WriteTransitions(YAML::Emitter& out, const char* key, const std::vector<AnimatorTransition>& transitions)
	{
		out << YAML::Key << key << YAML::Value << YAML::BeginSeq;
		for (const AnimatorTransition& transition : transitions)
			WriteAnimatorTransition(out, transition);
		out << YAML::EndSeq;
	}

	void WriteAnimatorState(YAML::Emitter& out, const AnimatorState& state)
	{
		out << YAML::BeginMap;
		WriteKeyText(out, "Name", state.Name);
		WriteKey(out, "ClipSource", uint64_t(state.ClipSource));
		WriteKey(out, "ClipIndex", state.ClipIndex);
		WriteKey(out, "Speed", state.Speed);
		WriteKey(out, "Loop", state.Loop);
		WriteKey(out, "IsBlendTree", state.IsBlendTree);
		// The tree is saved just for states that use it: clearing IsBlendTree and saving drops the
		// children and parameters from the file.
		if (state.IsBlendTree)
		{
			const AnimatorBlendTree& tree = state.BlendTree;
			out << YAML::Key << "BlendTree" << YAML::Value << YAML::BeginMap;
			WriteKey(out, "Type", tree.Type);
			WriteKeyText(out, "ParameterX", tree.ParameterX);
			WriteKeyText(out, "ParameterY", tree.ParameterY);
			out << YAML::Key << "Children" << YAML::Value << YAML::BeginSeq;
			// Five elements in this order, the minimum ReadAnimatorState asks of a child; a
			// shorter one would be dropped on reading.
			for (const AnimatorBlendTreeChild& child : tree.Children)
				out << YAML::Flow << YAML::BeginSeq << uint64_t(child.ClipSource) << child.ClipIndex << child.PositionX << child.PositionY
					<< child.Speed << YAML::EndSeq;
			out << YAML::EndSeq << YAML::EndMap;
		}
		out << YAML::Key << "GraphPos" << YAML::Value << YAML::Flow << YAML::BeginSeq << state.GraphPos.x << state.GraphPos.y << YAML::EndSeq;
		WriteTransitions(out, "Transitions", state.Transitions);
		out << YAML::EndMap;
	}

	void WriteStates(YAML::Emitter& out, const std::vector<AnimatorState>& states)
	{
		out << YAML::Key << "States" << YAML::Value << YAML::BeginSeq;
		for (const AnimatorState& state : states)
			WriteAnimatorState(out, state);
		out << YAML::EndSeq;
	}

	// Reading

	// The items under the key: none when it is absent, null or a scalar; a map is a damaged file.
	template<typename F>
	void EachItem(const YAML::Node& map, const char* key, F&& read)
	{
		const YAML::Node list = map[key];
		if (!list || !list.IsDefined())
			return;
		if (list.IsMap())
			throw YAML::Exception(list.Mark(), std::string("a map where the list \"") + key + "\" belongs");
		if (!list.IsSequence())
			return;
		for (const YAML::Node& item : list)
			read(item);
	}

	// Items that must be maps (states, transitions, layers).
	template<typename F>
	void EachMapItem(const YAML::Node& map, const char* key, F&& read)
	{
		EachItem(map, key, [&](const YAML::Node& item) {
			if (!item.IsMap())
				throw YAML::Exception(item.Mark(), std::string("an item of \"") + key + "\" that is not a map");
			read(item);
		});
	}

	// Items that are sequences of at least `count` elements; shorter ones are dropped.
	template<typename F>
	void EachElementItem(const YAML::Node& map, const char* key, size_t count, F&& read)
	{
		EachItem(map, key, [&](const YAML::Node& item) {
			if (item.IsSequence() && item.size() >= count)
				read(item);
		});
	}

	AssetHandle ReadHandle(const YAML::Node& node)
	{
		// The minus sign is tested on the text because stream extraction into an unsigned type
		// accepts -1 and wraps it to 18446744073709551615. Such text, like a missing node or one
		// that isn't a number, gives handle 0, which means none.
		if (!node || !node.IsScalar() || node.Scalar().starts_with('-'))
			return 0;
		return AssetHandle(node.as<uint64_t>(0));
	}

	std::vector<BlendCurvePoint> ReadBlendCurve(const YAML::Node& node, const std::vector<BlendCurvePoint>& fallback)
	{
		// An empty list counts as no curve and takes the fallback, as do null and a scalar; a map
		// is treated as damage, the same rule as in EachItem. That check is repeated here because
		// EachItem doesn't tell its caller that it found no list.
		if (!node || !node.IsSequence() || node.size() == 0)
		{
			if (node && node.IsMap())
				throw YAML::Exception(node.Mark(), "a map where the list \"BlendCurve\" belongs");
			return fallback;
		}
		std::vector<BlendCurvePoint> curve;
		for (const YAML::Node& item : node)
		{
			if (!item.IsSequence() || item.size() < 2)
				continue;
			BlendCurvePoint point;
			point.Time = item[0].as<float>(0.0f);
			point.Value = item[1].as<float>(0.0f);
			// Tangents are optional: [0.5, 1] sets time and value and leaves both tangents as
			// BlendCurvePoint constructs them, while a third element sets the incoming one alone.
			if (item.size() >= 3)
				point.InTangent = item[2].as<float>(0.0f);
			if (item.size() >= 4)
				point.OutTangent = item[3].as<float>(0.0f);
			curve.push_back(point);
		}
		return curve;
	}

	// Starts from a default-constructed transition and passes its own members as fallbacks, so the
	// defaults live in the struct and a key absent from the file keeps them. ReadAnimatorState and
	// ReadLayer work the same way.
	AnimatorTransition ReadAnimatorTransition(const YAML::Node& map)
	{
		AnimatorTransition transition;
		transition.ToState = Yaml::ReadOr(map["ToState"], transition.ToState);
		transition.HasExitTime = Yaml::ReadOr(map["HasExitTime"], transition.HasExitTime);
		transition.ExitTime = Yaml::ReadOr(map["ExitTime"], transition.ExitTime);
		transition.Duration = Yaml::ReadOr(map["Duration"], transition.Duration);
		EachElementItem(map, "Conditions", 3, [&](const YAML::Node& item) {
			transition.Conditions.push_back({ Yaml::ReadText(item[0]), item[1].as<int32_t>(0), item[2].as<float>(0.0f) });
		});
		transition.BlendCurve = ReadBlendCurve(map["BlendCurve"], MakeDefaultBlendCurve());
		return transition;
	}

	void ReadTransitions(const YAML::Node& map, const char* key, std::vector<AnimatorTransition>& transitions)
	{
		EachMapItem(map, key, [&](const YAML::Node& item) { transitions.push_back(ReadAnimatorTransition(item)); });
	}

	AnimatorState ReadAnimatorState(const YAML::Node& map)
	{
		AnimatorState state;
		state.Name = Yaml::ReadText(map["Name"], state.Name);
		state.ClipSource = ReadHandle(map["ClipSource"]);
		state.ClipIndex = Yaml::ReadOr(map["ClipIndex"], state.ClipIndex);
		state.Speed = Yaml::ReadOr(map["Speed"], state.Speed);
		state.Loop = Yaml::ReadOr(map["Loop"], state.Loop);
		state.IsBlendTree = Yaml::ReadOr(map["IsBlendTree"], state.IsBlendTree);
		// Read whenever the key is present, whatever IsBlendTree says; the writer leaves the key
		// out for states that are not blend trees.
		if (const YAML::Node tree = map["BlendTree"])
		{
			state.BlendTree.Type = Yaml::ReadOr(tree["Type"], state.BlendTree.Type);
			state.BlendTree.ParameterX = Yaml::ReadText(tree["ParameterX"]);
			state.BlendTree.ParameterY = Yaml::ReadText(tree["ParameterY"]);
			// The speed falls back to 1 and the other numbers to 0: [42, 0, 0.5, 0, fast] gives
			// clip source 42, index 0, position 0.5 and 0, and speed 1.
			EachElementItem(tree, "Children", 5, [&](const YAML::Node& item) {
				state.BlendTree.Children.push_back({ ReadHandle(item[0]), item[1].as<int32_t>(0), item[2].as<float>(0.0f), item[3].as<float>(0.0f),
					item[4].as<float>(1.0f) });
			});
		}
		const YAML::Node position = map["GraphPos"];
		// Any other length leaves GraphPos at its default instead of setting one coordinate.
		if (position && position.IsSequence() && position.size() == 2)
			state.GraphPos = { position[0].as<float>(0.0f), position[1].as<float>(0.0f) };
		ReadTransitions(map, "Transitions", state.Transitions);
		return state;
	}

	void ReadStates(const YAML::Node& map, std::vector<AnimatorState>& states)
	{
		EachMapItem(map, "States", [&](const YAML::Node& item) { states.push_back(ReadAnimatorState(item)); });
	}

	AnimatorLayer ReadLayer(const YAML::Node& map)
	{
		AnimatorLayer layer;
		layer.Name = Yaml::ReadText(map["Name"], layer.Name);
		layer.Weight = Yaml::ReadOr(map["Weight"], layer.Weight);
		layer.BlendMode = Yaml::ReadOr(map["BlendMode"], layer.BlendMode);
		layer.DefaultState = Yaml::ReadOr(map["DefaultState"], layer.DefaultState);
		// EachItem rather than EachMapItem, since mask entries are plain bone names.
		EachItem(map, "Mask", [&](const YAML::Node& item) { layer.Mask.push_back(Yaml::ReadText(item)); });
		ReadStates(map, layer.States);
		ReadTransitions(map, "AnyStateTransitions", layer.AnyStateTransitions);
		return layer;
	}

	// Appends to the graph's lists without clearing them, so it has to be given a new graph. The
	// layers reuse the readers for states and transitions, which gives a layer the same keys as
	// the root for both.
	void ReadGraph(const YAML::Node& root, AnimatorGraph& graph)
	{
		graph.DefaultState = Yaml::ReadOr(root["DefaultState"], graph.DefaultState);
		EachElementItem(root, "Parameters", 3, [&](const YAML::Node& item) {
			graph.Parameters.push_back({ Yaml::ReadText(item[0]), item[1].as<int32_t>(0), item[2].as<float>(0.0f) });
		});
		graph.PreviewMesh = ReadHandle(root["PreviewMesh"]);
		ReadStates(root, graph.States);
		ReadTransitions(root, "AnyStateTransitions", graph.AnyStateTransitions);
		EachMapItem(root, "Layers", [&](const YAML::Node& item) { graph.Layers.push_back(ReadLayer(item)); });
	}

}

// Builds the whole document in memory before anything is written, so the text can also be used
// without a file. Each Begin must be matched by its End in the right order, or the emitter goes
// into an error state and ignores what follows.
std::string SerializeAnimatorGraph(const AnimatorGraph& graph)
{
	YAML::Emitter out;
	out.SetFloatPrecision(9); // enough digits that every float reads back unchanged
	out << YAML::BeginMap << YAML::Key << "Animator" << YAML::Value << YAML::BeginMap;
	WriteKey(out, "DefaultState", graph.DefaultState);
	out << YAML::Key << "Parameters" << YAML::Value << YAML::BeginSeq;
	for (const AnimatorParameter& parameter : graph.Parameters)
	{
		out << YAML::Flow << YAML::BeginSeq;
		Yaml::WriteText(out, parameter.Name);
		out << parameter.Type << parameter.DefaultValue << YAML::EndSeq;
	}
	out << YAML::EndSeq;
	WriteKey(out, "PreviewMesh", uint64_t(graph.PreviewMesh));
	WriteStates(out, graph.States);
	WriteTransitions(out, "AnyStateTransitions", graph.AnyStateTransitions);
	out << YAML::Key << "Layers" << YAML::Value << YAML::BeginSeq;
	for (const AnimatorLayer& layer : graph.Layers)
	{
		out << YAML::BeginMap;
		WriteKeyText(out, "Name", layer.Name);
		WriteKey(out, "Weight", layer.Weight);
		WriteKey(out, "BlendMode", layer.BlendMode);
		WriteKey(out, "DefaultState", layer.DefaultState);
		out << YAML::Key << "Mask" << YAML::Value << YAML::Flow << YAML::BeginSeq;
		for (const std::string& bone : layer.Mask)
			Yaml::WriteText(out, bone);
		out << YAML::EndSeq;
		WriteStates(out, layer.States);
		WriteTransitions(out, "AnyStateTransitions", layer.AnyStateTransitions);
		out << YAML::EndMap;
	}
	out << YAML::EndSeq;
	out << YAML::EndMap << YAML::EndMap;
	return std::string(out.c_str()) + "\n";
}

Ref<AnimatorGraph> DeserializeAnimatorGraph(const std::string& text, AssetHandle handle, std::string_view source)
{
	// The graph is filled in place by the callback, and half-read contents are dropped with it
	// when the read fails. A null Animator value reads nothing and leaves the graph as created; a
	// scalar or a list throws.
	Ref<AnimatorGraph> graph = CreateAnimatorGraph();
	graph->Handle = handle;
	const bool read = ReadYamlAssetText(text, "Animator", source, [&](const YAML::Node& root) {
		if (root.IsMap())
			ReadGraph(root, *graph);
		else if (!root.IsNull())
			throw YAML::Exception(root.Mark(), "\"Animator\" is not a map");
	});
	return read ? graph : nullptr;
}

void AnimatorGraphAssetSerializer::Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const
{
	// An asset of another kind, or none, writes nothing and reports nothing; the type test is what
	// makes the cast below valid.
	if (asset && asset->GetAssetType() == AnimatorGraph::GetStaticType())
		WriteAssetFile(metadata, SerializeAnimatorGraph(*asset.As<AnimatorGraph>()));
}

bool AnimatorGraphAssetSerializer::Load(const AssetMetadata& metadata, Ref<Asset>& asset) const
{
	Ref<AnimatorGraph> graph = DeserializeAnimatorGraph(ReadAssetFileText(metadata), metadata.Handle, metadata.FilePath.string());
	if (!graph)
		return false;
	// Assigned after the null check, so a failed load leaves the caller's reference as it was.
	asset = graph;
	return true;
}

}
