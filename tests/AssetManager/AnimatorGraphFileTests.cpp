/*
 * Tests how an animator graph is read from YAML text and written back: defaults for missing keys,
 * tolerance of short or mistyped list items, a full round trip, and failure on damaged text. There
 * are two ways in. Read parses a string in memory and hands back a fresh graph if that fails, so
 * the test can go on; Load goes through a file and the asset serializer, and also checks that a
 * failure leaves the caller's asset alone.
 */
#include "AssetTestSupport.h"

#include "AssetManager/AnimatorGraphSerializer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {

class AnimatorGraphFileTest : public AssetTest
{
protected:
	// Through the serializer, from a marker asset that a failed load must leave in place.
	bool Load(const std::string& text, Ref<AnimatorGraph>& graph)
	{
		WriteText("g.zvanimator", text);
		// Comparing pointers with this graph tells whether the serializer put a new one in its
		// place.
		Ref<Asset> asset = Ref<AnimatorGraph>::Create();
		Asset* marker = asset.Raw();
		const bool loaded = AnimatorGraphAssetSerializer().Load({ 19, AssetType::Animator, "g.zvanimator", false, false }, asset);
		if (!loaded)
		{
			EXPECT_EQ(asset.Raw(), marker);
			return false;
		}
		EXPECT_NE(asset.Raw(), marker);
		EXPECT_EQ(uint64_t(asset->Handle), 19u);
		// Reached on success only; after a failed load the caller's reference is as it was.
		graph = asset.As<AnimatorGraph>();
		return true;
	}

	static Ref<AnimatorGraph> Read(const std::string& text)
	{
		Ref<AnimatorGraph> graph = DeserializeAnimatorGraph(text, 1, "test");
		EXPECT_TRUE(graph) << text;
		// The expectation above has already failed the test by the time the fallback is used,
		// which spares callers a null check.
		return graph ? graph : CreateAnimatorGraph();
	}
};

// Compares exactly, without tolerance, since written floats are meant to come back bit for bit. A
// curve holding NaN would differ from itself, so the curves used here hold none.
bool SameCurve(const std::vector<BlendCurvePoint>& a, const std::vector<BlendCurvePoint>& b)
{
	if (a.size() != b.size())
		return false;
	for (size_t i = 0; i < a.size(); i++)
		if (a[i].Time != b[i].Time || a[i].Value != b[i].Value || a[i].InTangent != b[i].InTangent || a[i].OutTangent != b[i].OutTangent)
			return false;
	return true;
}

}

TEST_F(AnimatorGraphFileTest, MissingKeysTakeTheirDefaults)
{
	Ref<AnimatorGraph> graph = Read("Animator: {}");
	EXPECT_TRUE(graph->Parameters.empty() && graph->States.empty() && graph->Layers.empty() && graph->AnyStateTransitions.empty());
	EXPECT_EQ(graph->DefaultState, 0);

	// An empty map gives a state with its defaults, but a name of ~, the YAML null, comes back as
	// the text "null" and not as the default "State". A ClipSource of -4 is no handle and reads as
	// 0.
	graph = Read("Animator:\n  States:\n    - {}\n    - {Name: ~, ClipSource: -4, Transitions: [{}]}\n  Layers:\n    - {}\n");
	ASSERT_EQ(graph->States.size(), 2u);
	const AnimatorState& state = graph->States[0];
	EXPECT_EQ(state.Name, "State");
	EXPECT_EQ(state.Speed, 1.0f);
	EXPECT_TRUE(state.Loop);
	EXPECT_FALSE(state.IsBlendTree);
	EXPECT_EQ(graph->States[1].Name, "null");
	EXPECT_EQ(uint64_t(graph->States[1].ClipSource), 0u);
	ASSERT_EQ(graph->States[1].Transitions.size(), 1u);
	const AnimatorTransition& transition = graph->States[1].Transitions[0];
	EXPECT_EQ(transition.ToState, -1);
	EXPECT_FALSE(transition.HasExitTime);
	EXPECT_EQ(transition.ExitTime, 1.0f);
	EXPECT_EQ(transition.Duration, 0.25f);
	EXPECT_TRUE(SameCurve(transition.BlendCurve, MakeDefaultBlendCurve()));
	ASSERT_EQ(graph->Layers.size(), 1u);
	EXPECT_EQ(graph->Layers[0].Name, "Layer");
	EXPECT_EQ(graph->Layers[0].Weight, 1.0f);
}

TEST_F(AnimatorGraphFileTest, ElementListsKeepItemsLongEnoughAndDefaultTheRest)
{
	struct Case { const char* Curve; std::vector<BlendCurvePoint> Points; };
	// An empty list or a plain value gives the default curve, yet a list whose items are all too
	// short gives an empty one. A point needs two elements: missing tangents become 0, a fifth
	// element is ignored, and a word reads as 0.
	const Case curves[] = {
		{ "[]", MakeDefaultBlendCurve() },
		{ "7", MakeDefaultBlendCurve() },
		{ "[[0.5]]", {} },
		{ "[[0.5, 0.25]]", { { 0.5f, 0.25f, 0, 0 } } },
		{ "[[0.5, 0.25, 2], [1, 1, 3, 4, 99], [x, 1]]", { { 0.5f, 0.25f, 2, 0 }, { 1, 1, 3, 4 }, { 0, 1, 0, 0 } } },
	};
	for (const Case& c : curves)
	{
		Ref<AnimatorGraph> graph = Read(std::string("Animator: {AnyStateTransitions: [{BlendCurve: ") + c.Curve + "}]}");
		ASSERT_EQ(graph->AnyStateTransitions.size(), 1u) << c.Curve;
		EXPECT_TRUE(SameCurve(graph->AnyStateTransitions[0].BlendCurve, c.Points)) << c.Curve;
	}

	Ref<AnimatorGraph> graph = Read(
		"Animator:\n"
		"  Parameters: [[Go, 3, 1], [Short, 3], [Odd, x, y, extra]]\n"
		"  States:\n"
		"    - IsBlendTree: false\n"
		"      BlendTree: {Type: 1, ParameterX: X, Children: [[1, 2, 3, 4], [5, 6, 0.5, 0.25, fast], [-1, 0, 1, 1, 2]]}\n"
		"      GraphPos: [1, word]\n"
		"      Transitions: [{Conditions: [[Go, 4, 0], [Half, 1]]}]\n"
		"    - {GraphPos: [1, 2, 3]}\n"
		"    - {GraphPos: 5}\n");
	// [Short, 3] has two of the three elements a parameter needs and is dropped. [Odd, x, y,
	// extra] stays, with its type read as 0 and the fourth element ignored.
	ASSERT_EQ(graph->Parameters.size(), 2u);
	EXPECT_EQ(graph->Parameters[0].Name, "Go");
	EXPECT_EQ(graph->Parameters[0].Type, 3);
	EXPECT_EQ(graph->Parameters[1].Name, "Odd");
	EXPECT_EQ(graph->Parameters[1].Type, 0);
	ASSERT_EQ(graph->States.size(), 3u);
	// The tree is read although IsBlendTree is false; that flag does not hide it from the reader.
	const AnimatorBlendTree& tree = graph->States[0].BlendTree;
	EXPECT_EQ(tree.Type, 1);
	// A child needs five elements, so [1, 2, 3, 4] is dropped and index 0 is the child of clip 5.
	// Its speed "fast" falls back to 1 where other words become 0, and the clip -1 reads as 0.
	ASSERT_EQ(tree.Children.size(), 2u);
	EXPECT_EQ(uint64_t(tree.Children[0].ClipSource), 5u);
	EXPECT_EQ(tree.Children[0].Speed, 1.0f);
	EXPECT_EQ(uint64_t(tree.Children[1].ClipSource), 0u);
	// A word in a position zeroes just its own half, whereas a third element or a plain number
	// discards the whole position.
	EXPECT_EQ(graph->States[0].GraphPos, glm::vec2(1, 0));
	EXPECT_EQ(graph->States[1].GraphPos, glm::vec2(0, 0));
	EXPECT_EQ(graph->States[2].GraphPos, glm::vec2(0, 0));
	ASSERT_EQ(graph->States[0].Transitions[0].Conditions.size(), 1u);
	EXPECT_EQ(graph->States[0].Transitions[0].Conditions[0].Mode, 4);
}

TEST_F(AnimatorGraphFileTest, WritingAndReadingBackGivesTheSameGraph)
{
	Ref<AnimatorGraph> graph = CreateAnimatorGraph();
	graph->DefaultState = 1;
	// The largest 64-bit value would be lost if the handle passed through a signed integer or a
	// double.
	graph->PreviewMesh = 18446744073709551615ull;
	// Unquoted, the colon and space in this name would turn it into a YAML map, and "[x]" in the
	// conditions below would become a list.
	graph->Parameters = { { "Speed: fast", 0, 0.1f }, { "Go", 3, 0.0f } };
	AnimatorState idle;
	idle.Name = "Idle";
	idle.ClipSource = 77;
	idle.ClipIndex = 2;
	// One third has no finite decimal form, so the text must carry enough digits to give back
	// exactly the same float.
	idle.Speed = 1.0f / 3.0f;
	idle.Loop = false;
	idle.GraphPos = { -1.5f, 2e-7f };
	AnimatorTransition transition;
	transition.ToState = 1;
	transition.HasExitTime = true;
	transition.ExitTime = std::nanf("");
	transition.Duration = std::numeric_limits<float>::infinity();
	transition.Conditions = { { "Go", 4, 0.0f }, { "[x]", 0, -0.7f } };
	transition.BlendCurve = { { 0, 0, 1, 2 }, { 0.3f, 0.9f, -3, 4 } };
	idle.Transitions = { transition };
	// Copied once idle is complete, so the second state carries the same transition, with its NaN
	// and infinity.
	AnimatorState tree = idle;
	tree.Name = "Blend";
	tree.IsBlendTree = true;
	tree.BlendTree = { 1, "X", "Y", { { 5, 1, 0.5f, -0.5f, 2.0f } } };
	graph->States = { idle, tree };
	graph->AnyStateTransitions = { transition };
	AnimatorLayer layer;
	layer.Name = "Arms";
	layer.Weight = 0.75f;
	layer.BlendMode = 1;
	layer.Mask = { "LeftArm", "Right Arm" };
	layer.States = { tree };
	layer.AnyStateTransitions = { transition };
	layer.DefaultState = 4;
	graph->Layers = { layer };

	const std::string text = SerializeAnimatorGraph(*graph);
	Ref<AnimatorGraph> back = Read(text);
	// Equal texts cover the written fields at once, but a field the writer left out would be
	// missing from both. The checks that follow compare with the source values for that reason.
	EXPECT_EQ(SerializeAnimatorGraph(*back), text);
	EXPECT_EQ(uint64_t(back->PreviewMesh), uint64_t(graph->PreviewMesh));
	ASSERT_EQ(back->States.size(), 2u);
	EXPECT_EQ(back->States[0].Speed, idle.Speed);
	EXPECT_TRUE(std::isnan(back->States[0].Transitions[0].ExitTime));
	EXPECT_TRUE(SameCurve(back->States[0].Transitions[0].BlendCurve, transition.BlendCurve));
	EXPECT_EQ(back->Parameters[0].Name, "Speed: fast");
	EXPECT_EQ(back->Layers[0].Mask, layer.Mask);
	EXPECT_EQ(back->Layers[0].States[0].BlendTree.Children[0].Speed, 2.0f);

	// A blend tree of a state that is not one is not written; an empty curve comes back as the default.
	graph->States[0].BlendTree = tree.BlendTree;
	graph->States[0].Transitions[0].BlendCurve.clear();
	back = Read(SerializeAnimatorGraph(*graph));
	// The key is still in the text because the other state and the layer's state are blend trees.
	// What shows that idle's tree was left out is its empty child list below.
	EXPECT_EQ(SerializeAnimatorGraph(*graph).find("BlendTree") != std::string::npos, true);
	EXPECT_TRUE(back->States[0].BlendTree.Children.empty());
	EXPECT_TRUE(SameCurve(back->States[0].Transitions[0].BlendCurve, MakeDefaultBlendCurve()));
}

TEST_F(AnimatorGraphFileTest, DamagedTextLoadsAsAFailureAndIsLoggedUnlessTheRootIsMissing)
{
	struct Case { const char* Text; bool Logged; };
	// Empty text and a foreign root fail without a message. Once there is an Animator root, each
	// kind of damage listed here gives exactly one error.
	const Case cases[] = {
		{ "", false },
		{ "Graph: {}", false },
		{ "Animator: {States: {Name: Idle}}", true },                // a map where a list belongs
		{ "Animator: {Layers: [{Mask: {a: 1}}]}", true },
		{ "Animator:\n  States:\n    - Name: Idle\n      Transitions: [{ToState: 1", true }, // cut short
		{ "Animator: [1, 2]", true },
		{ "Animator: {States: [{Name: Idle}]}\n\t}}}", true },       // words written over the end
		{ "Animator: {States: [Idle]}", true },
	};
	for (const Case& c : cases)
	{
		// A new capture for each case keeps the messages of one from being counted in the next.
		LogCapture core(Log::GetCoreLogger());
		Ref<AnimatorGraph> graph;
		EXPECT_FALSE(Load(c.Text, graph)) << c.Text;
		const auto messages = core.Messages();
		// Asserted, not expected, because messages[0] is read below.
		ASSERT_EQ(messages.size(), c.Logged ? 1u : 0u) << c.Text;
		if (c.Logged)
		{
			EXPECT_EQ(messages[0].Level, spdlog::level::err);
			EXPECT_TRUE(messages[0].Text.starts_with("[Asset] Could not read 'g.zvanimator': ")) << messages[0].Text;
		}
	}
	Ref<AnimatorGraph> graph;
	// An unknown key is no damage and is skipped. The default state 3 is kept as written although
	// the graph has no states, so the reader does not check it against the list.
	ASSERT_TRUE(Load("Animator:\n  DefaultState: 3\n  Unknown: [1]\n", graph));
	EXPECT_EQ(graph->DefaultState, 3);
}
