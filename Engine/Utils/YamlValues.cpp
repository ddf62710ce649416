/*
 * Converts vectors, text and binary data between YAML and engine types. One template each for
 * encoding, decoding and emitting serves all three vector sizes. Loading may take two passes: an
 * event pass that throws at the first anchor or alias, then the library's normal load, which
 * builds the nodes.
 */
#include "Utils/YamlValues.h"

#include <yaml-cpp/eventhandler.h>

#include <sstream>

namespace YAML {

namespace {

	template<int N>
	Node EncodeVector(const glm::vec<N, float>& v)
	{
		Node node(NodeType::Sequence);
		for (int i = 0; i < N; ++i)
			node.push_back(v[i]);
		node.SetStyle(EmitterStyle::Flow);
		return node;
	}

	template<int N>
	bool DecodeVector(const Node& node, glm::vec<N, float>& v)
	{
		// A three-element sequence is not read as a vec2 or a vec4; returning false lets the
		// library treat it as a failed conversion.
		if (!node.IsSequence() || node.size() != size_t(N))
			return false;
		// Elements are stored as they convert, so a throw partway leaves the earlier components
		// already written.
		for (int i = 0; i < N; ++i)
			v[i] = node[i].as<float>();
		return true;
	}

	template<int N>
	Emitter& EmitVector(Emitter& out, const glm::vec<N, float>& v)
	{
		out << Flow << BeginSeq;
		for (int i = 0; i < N; ++i)
			out << v[i];
		return out << EndSeq;
	}

}

Node convert<glm::vec2>::encode(const glm::vec2& v) { return EncodeVector(v); }
bool convert<glm::vec2>::decode(const Node& node, glm::vec2& v) { return DecodeVector(node, v); }
Node convert<glm::vec3>::encode(const glm::vec3& v) { return EncodeVector(v); }
bool convert<glm::vec3>::decode(const Node& node, glm::vec3& v) { return DecodeVector(node, v); }
Node convert<glm::vec4>::encode(const glm::vec4& v) { return EncodeVector(v); }
bool convert<glm::vec4>::decode(const Node& node, glm::vec4& v) { return DecodeVector(node, v); }

Emitter& operator<<(Emitter& out, const glm::vec2& v) { return EmitVector(out, v); }
Emitter& operator<<(Emitter& out, const glm::vec3& v) { return EmitVector(out, v); }
Emitter& operator<<(Emitter& out, const glm::vec4& v) { return EmitVector(out, v); }

}

namespace Zelvane::Yaml {

namespace {

	// Walks the parser's events only to stop at the first anchor or alias.
	class AliasRefusal : public YAML::EventHandler
	{
	public:
		void OnDocumentStart(const YAML::Mark&) override {}
		void OnDocumentEnd() override {}
		void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override { Check(mark, anchor); }
		// An alias is refused outright, whereas the other events are refused only if they carry an
		// anchor.
		void OnAlias(const YAML::Mark& mark, YAML::anchor_t) override { Refuse(mark); }
		void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor, const std::string&) override { Check(mark, anchor); }
		void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor, YAML::EmitterStyle::value) override { Check(mark, anchor); }
		void OnSequenceEnd() override {}
		void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor, YAML::EmitterStyle::value) override { Check(mark, anchor); }
		void OnMapEnd() override {}

	private:
		static void Check(const YAML::Mark& mark, YAML::anchor_t anchor)
		{
			// NullAnchor is the library's mark for a node without an anchor.
			if (anchor != YAML::NullAnchor)
				Refuse(mark);
		}
		[[noreturn]] static void Refuse(const YAML::Mark& mark) { throw YAML::ParserException(mark, "anchors and aliases are not accepted"); }
	};

}

YAML::Node LoadWithoutAliases(const std::string& text)
{
	// Neither can be written without one of these characters; most files have none.
	if (text.find_first_of("&*") != std::string::npos)
	{
		// Finding a character is only a hint: "a & b" is a plain scalar, so it passes this parse
		// and costs just the extra pass.
		std::istringstream stream(text);
		YAML::Parser parser(stream);
		AliasRefusal refusal;
		// Handles a single document, the same one that Load reads below. The handler builds no
		// nodes, so an alias is met before anything is expanded.
		parser.HandleNextDocument(refusal);
	}
	return YAML::Load(text);
}

void WriteText(YAML::Emitter& out, const std::string& text)
{
	// The quoting applies to the next scalar only, so later values keep the emitter's normal
	// style.
	if (text.find('\r') != std::string::npos)
		out << YAML::DoubleQuoted;
	out << text;
}

std::vector<uint8_t> ReadBinary(const YAML::Node& node)
{
	// The cast is needed where char is signed: byte 0xC3 would be negative there and pass the
	// comparison. Nodes that are not scalars skip the scan and are left to the conversion below.
	if (node.IsScalar())
		for (const char c : node.Scalar())
			if (static_cast<unsigned char>(c) > 0x7F)
				throw YAML::TypedBadConversion<YAML::Binary>(node.Mark());
	const YAML::Binary bytes = node.as<YAML::Binary>();
	// Copied out because the bytes belong to the local Binary, which ends with this function.
	return std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.size());
}

}
