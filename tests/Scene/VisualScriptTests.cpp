// The visual-script interpreter, over graphs built in code.
#include "AssetManager/AssetTestSupport.h"
#include "SceneTestSupport.h"
#include "OneShotRecorder.h"
#include "ScriptMethodRecorder.h"

#include "Asset/AssetManager.h"
#include "Content/VisualScript.h"
#include "Scene/Components.h"
#include "Scene/Components/VisualScriptComponent.h"
#include "Scene/Effects/VisualScriptEvaluator.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "SceneSystems/ScenePhysics.h"
#include "Physics/PhysicsComponents2D.h"
#include "Physics/PhysicsComponents3D.h"
#include "Renderer2D/SpriteComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include <time.h>

namespace Zelvane::Testing {

namespace {
	// The expected warning text in the budget test spells this handle out as "601", so changing it
	// here means changing that string too.
	constexpr AssetHandle GraphHandle = 601;

	// Builds a graph node by node; ids count from 1.
	struct GraphBuilder
	{
		// Reference-counted, so a graph handed to the asset manager or to a script callback can
		// outlive its builder.
		Ref<VisualScript> Graph = Ref<VisualScript>::Create();

		// Appends a node and returns its id, which is the new size of the list: the first node
		// gets 1, the second 2. Only the id is handed out, because it stays usable however many
		// nodes follow. Each node type reads just the values it needs, so callers leave the rest
		// at their defaults.
		int32_t Node(const char* type, float number = 0.0f, std::string text = {}, glm::vec3 vector = glm::vec3(0.0f), bool flag = false)
		{
			VisualScriptNode& node = Graph->Nodes.emplace_back();
			node.Id = int32_t(Graph->Nodes.size());
			node.Type = type;
			node.FloatValue = number;
			node.StringValue = std::move(text);
			node.Vec3Value = vector;
			node.BoolValue = flag;
			return node.Id;
		}
		// Links are kept in the order they are added, and that order matters: when two links end
		// on the same input pin, the first one added is the one that is read. They name nodes by
		// id, so either end may be created first.
		void Link(int32_t from, int32_t fromPin, int32_t to, int32_t toPin) { Graph->Links.push_back({ from, fromPin, to, toPin }); }
		// from's flow output pin 0 into to.
		void Flow(int32_t from, int32_t to, int32_t pin = 0) { Link(from, pin, to, 0); }
		// A value node feeding the action's input on pin 1.
		void Input(int32_t action, int32_t value) { Link(value, 0, action, 1); }
		// "n += 1": the body of the loop tests; returns its entry.
		int32_t Counter(const std::string& name = "n")
		{
			// The returned SetFloat node takes flow on input 0 and passes it on from output 0, so
			// counters can be chained. A variable that was never set reads 0, so the first pass
			// stores 0 + 1 = 1, and after k passes the variable holds k. That makes it a count of
			// how often the flow came by.
			const int32_t set = Node("Var.SetFloat", 0, name);
			const int32_t add = Node("Math.AddF");
			Link(Node("Var.GetFloat", 0, name), 0, add, 0);
			Link(Node("Value.Float", 1.0f), 0, add, 1);
			Input(set, add);
			return set;
		}
		// Stores the float value in variable name when the graph updates.
		void StoreOnUpdate(const std::string& name, int32_t value)
		{
			// Each call adds an OnUpdate event of its own, so one graph may hold several of these
			// next to other events, and the variable is written anew in each frame that the graph
			// runs.
			const int32_t set = Node("Var.SetFloat", 0, name);
			Input(set, value);
			Flow(Node("Event.OnUpdate"), set);
		}
	};

	// Stands in for the 3D physics world and keeps the arguments of each call in order, so a test
	// can check which body was pushed, how hard and how often without simulating anything.
	class RecordingWorld3D : public PhysicsWorld
	{
	public:
		void AddForce(int32_t body, const glm::vec3& force) override { Forces.push_back({ body, force }); }
		void AddImpulse(int32_t body, const glm::vec3& impulse) override { Impulses.push_back({ body, impulse }); }
		std::vector<std::pair<int32_t, glm::vec3>> Forces, Impulses;
	};

	// The 2D counterpart, which also keeps the wake flag. The set of body ids that count as valid
	// comes from the base class, and a test fills it in before running the graph.
	class RecordingBodies2D : public RecordingPhysics2D
	{
	public:
		void ApplyForceToCenter(uint64_t body, glm::vec2 force, bool wake) override { Forces.push_back({ body, force, wake }); }
		void ApplyLinearImpulseToCenter(uint64_t body, glm::vec2 impulse, bool wake) override { Impulses.push_back({ body, impulse, wake }); }
		struct Call
		{
			uint64_t Body;
			glm::vec2 Value;
			bool Wake;
		};
		std::vector<Call> Forces, Impulses;
	};

	class VisualScriptTest : public AssetTest
	{
	protected:
		// If activation fails, ASSERT_TRUE leaves SetUp before Owner exists. GoogleTest then skips
		// the test body, so no test goes on with an empty entity.
		void SetUp() override
		{
			AssetTest::SetUp();
			ASSERT_TRUE(Activate(RegistryText({})));
			Owner = SceneRef->CreateEntity("Owner");
			Owner.AddComponent<VisualScriptComponent>().Graph = GraphHandle;
		}
		// To be called once the last node and link are in place. The graph goes in under the
		// shared handle, so a second call replaces the graph that Owner runs. The table tests rely
		// on this to give each case its own graph on the same entity.
		void Install(GraphBuilder& builder)
		{
			builder.Graph->Resolve();
			builder.Graph->Handle = GraphHandle;
			Project::GetAssetManager()->AddMemoryAsset(builder.Graph);
		}
		// A graph for a case of a table: the owner starts over, with no variables.
		VisualScriptComponent& InstallAfresh(GraphBuilder& builder)
		{
			// Clearing the variables keeps a result of the previous case from passing for this
			// one, and resetting Started makes the OnStart events fire again. The returned
			// reference holds only while the component stays in place, so a test that adds or
			// removes such components should fetch it again.
			Install(builder);
			auto& component = Owner.GetComponent<VisualScriptComponent>();
			component.Variables.clear();
			component.Started = false;
			return component;
		}
		// Each pass is one frame of the whole scene: it advances the scene's script time by dt and
		// runs the graph of each active entity that has one available.
		void Run(int frames = 1, float dt = 0.1f)
		{
			for (int i = 0; i < frames; ++i)
				SceneRef->UpdateVisualScripts(dt);
		}
		// Reads only x, where float and bool variables are kept. The odd fallback tells a variable
		// that was never written from one that holds 0. Unlike the map's index operator, this
		// lookup adds no entry.
		float Var(const std::string& name)
		{
			const auto& variables = Owner.GetComponent<VisualScriptComponent>().Variables;
			const auto found = variables.find(name);
			return found != variables.end() ? found->second.x : -12345.0f;
		}

		Ref<Scene> SceneRef = Ref<Scene>::Create();
		Entity Owner;
	};
}

TEST_F(VisualScriptTest, PrintOnStartLogsOnceAndOnUpdateEveryFrame)
{
	GraphBuilder g;
	const int32_t start = g.Node("Event.OnStart");
	const int32_t print = g.Node("Action.Print");
	g.Flow(start, print);
	g.Input(print, g.Node("Value.String", 0, "hello"));
	const int32_t update = g.Node("Event.OnUpdate");
	const int32_t tick = g.Node("Action.Print");
	g.Flow(update, tick);
	g.Input(tick, g.Node("Value.String", 0, "tick"));
	Install(g);

	// Created after the graph is installed and just before the frames, so the count below covers
	// only what the nodes print.
	LogCapture log(Log::GetConsoleLogger());
	Run(3);
	const auto messages = log.Messages();
	// One "hello" from the first frame and three "tick" lines give four. This is an ASSERT because
	// the lines below index the list, and "hello" at index 0 shows that OnStart runs ahead of
	// OnUpdate within the first frame.
	ASSERT_EQ(messages.size(), 4u);
	EXPECT_EQ(messages[0], (LogCapture::Message{ spdlog::level::info, "hello" }));
	for (size_t i = 1; i < 4; ++i)
		EXPECT_EQ(messages[i].Text, "tick");
	EXPECT_TRUE(Owner.GetComponent<VisualScriptComponent>().Started);
}

TEST_F(VisualScriptTest, ValueNodesByResultType)
{
	// Each case builds a graph part and returns the node whose float output is then stored in "r".
	// Cases that set a variable do so on OnStart and read it back on OnUpdate in the same frame,
	// which works because OnStart runs first.
	const struct
	{
		const char* Name;
		std::function<int32_t(GraphBuilder&)> Build; // returns the producer of a float
		float Expected;
	} cases[] = {
		{ "DivF by 0 gives 0", [](GraphBuilder& g) {
			const int32_t div = g.Node("Math.DivF");
			g.Link(g.Node("Value.Float", 5.0f), 0, div, 0);
			g.Link(g.Node("Value.Float", 0.0f), 0, div, 1);
			return div; }, 0.0f },
		{ "SubF and MulF", [](GraphBuilder& g) {
			// Works out to 3 * 4 - 2 = 10. The product goes to pin 0, the left operand of the
			// subtraction; with the pins swapped the result would be -10.
			const int32_t sub = g.Node("Math.SubF");
			const int32_t mul = g.Node("Math.MulF");
			g.Link(g.Node("Value.Float", 3.0f), 0, mul, 0);
			g.Link(g.Node("Value.Float", 4.0f), 0, mul, 1);
			g.Link(mul, 0, sub, 0);
			g.Link(g.Node("Value.Float", 2.0f), 0, sub, 1);
			return sub; }, 10.0f },
		{ "a float input fed by a Bool node reads 0", [](GraphBuilder& g) { return g.Node("Value.Bool", 0, {}, {}, true); }, 0.0f },
		{ "the delta time", [](GraphBuilder& g) { return g.Node("Value.DeltaTime"); }, 0.1f },
		{ "a variable set as a bool reads 1", [](GraphBuilder& g) {
			const int32_t set = g.Node("Var.SetBool", 0, "flag");
			g.Input(set, g.Node("Value.Bool", 0, {}, {}, true));
			g.Flow(g.Node("Event.OnStart"), set);
			return g.Node("Var.GetFloat", 0, "flag"); }, 1.0f },
		{ "the scene's time", [](GraphBuilder& g) { return g.Node("Value.Time"); }, 0.1f },
		{ "a variable set as a vector reads its x", [](GraphBuilder& g) {
			const int32_t set = g.Node("Var.SetVec3", 0, "v");
			g.Input(set, g.Node("Value.Vec3", 0, {}, glm::vec3(4, 5, 6)));
			g.Flow(g.Node("Event.OnStart"), set);
			return g.Node("Var.GetFloat", 0, "v"); }, 4.0f },
		{ "an input takes the first link, whatever its source pin", [](GraphBuilder& g) {
			// Both links end on input 0 and input 1 stays unlinked, which reads 0. The first link
			// gives 2 + 0 = 2, while taking the last would give 100 and summing them 102. Pin 7 on
			// the source shows that the source pin number plays no part in reading a value.
			const int32_t add = g.Node("Math.AddF");
			g.Link(g.Node("Value.Float", 2.0f), 7, add, 0);
			g.Link(g.Node("Value.Float", 100.0f), 0, add, 0);
			return add; }, 2.0f },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.Name);
		GraphBuilder g;
		g.StoreOnUpdate("r", c.Build(g));
		Install(g);
		Owner.GetComponent<VisualScriptComponent>().Variables.clear();
		Owner.GetComponent<VisualScriptComponent>().Started = false;
		// All the cases share one scene, whose time would otherwise add up: the time case comes
		// sixth and would read 0.6 instead of the 0.1 of a single frame.
		SceneRef->VisualScriptTime = 0.0f;
		Run();
		EXPECT_FLOAT_EQ(Var("r"), c.Expected);
	}
}

namespace {
	// A chain of Or nodes each reading the next twice: 2^26 evaluations, seconds, if it is read at all.
	int32_t Costly(GraphBuilder& g)
	{
		// The loop adds 25 nodes behind the head, 26 in all, each linked into both inputs of the
		// one before it. The head is returned, so the whole chain hangs on a single input of the
		// caller's node.
		const int32_t head = g.Node("Logic.Or");
		int32_t previous = head;
		for (int i = 0; i < 25; ++i)
		{
			const int32_t next = g.Node("Logic.Or");
			g.Link(next, 0, previous, 0);
			g.Link(next, 0, previous, 1);
			previous = next;
		}
		return head;
	}
	// The left value goes to pin 0 and the right one to pin 1, so "Logic.Greater" with 3 and 2
	// asks whether 3 > 2.
	int32_t Compare(GraphBuilder& g, const char* kind, float left, float right)
	{
		const int32_t node = g.Node(kind);
		g.Link(g.Node("Value.Float", left), 0, node, 0);
		g.Link(g.Node("Value.Float", right), 0, node, 1);
		return node;
	}
	// The left node feeds pin 0, the input that And and Or read first. C++ leaves open which
	// argument of a call is built first, so the ids of left and right may come out either way
	// round; the links go by id, so the graph means the same.
	int32_t Join(GraphBuilder& g, const char* kind, int32_t left, int32_t right)
	{
		const int32_t node = g.Node(kind);
		g.Link(left, 0, node, 0);
		g.Link(right, 0, node, 1);
		return node;
	}
	int32_t Bool(GraphBuilder& g, bool value) { return g.Node("Value.Bool", 0, {}, {}, value); }
}

TEST_F(VisualScriptTest, BoolNodesAndTheInputsAndAndOrSkip)
{
	const struct
	{
		const char* Name;
		std::function<int32_t(GraphBuilder&)> Build; // returns the producer of a bool
		bool Expected;
	} cases[] = {
		{ "Greater", [](GraphBuilder& g) { return Compare(g, "Logic.Greater", 3, 2); }, true },
		{ "Greater of equals", [](GraphBuilder& g) { return Compare(g, "Logic.Greater", 2, 2); }, false },
		{ "Less", [](GraphBuilder& g) { return Compare(g, "Logic.Less", 3, 2); }, false },
		{ "Equal", [](GraphBuilder& g) { return Compare(g, "Logic.Equal", 0.5f, 0.5f); }, true },
		{ "Equal is exact", [](GraphBuilder& g) { return Compare(g, "Logic.Equal", 0.5f, 0.50001f); }, false },
		{ "Not", [](GraphBuilder& g) {
			const int32_t node = g.Node("Logic.Not");
			g.Link(Bool(g, false), 0, node, 0);
			return node; }, true },
		{ "a bool input fed by a float reads false", [](GraphBuilder& g) {
			// The float 1 is not converted to true: a bool input takes only bool producers and
			// otherwise reads false, which Not turns into the expected true.
			const int32_t node = g.Node("Logic.Not");
			g.Link(g.Node("Value.Float", 1.0f), 0, node, 0);
			return node; }, true },
		{ "GetBool of a variable set as the float 0.5", [](GraphBuilder& g) {
			// Reading a variable does convert, unlike linking a float node to a bool input. 0.5
			// counts as true, so the value is not cut to a whole number first, which would give 0.
			const int32_t set = g.Node("Var.SetFloat", 0, "f");
			g.Input(set, g.Node("Value.Float", 0.5f));
			g.Flow(g.Node("Event.OnStart"), set);
			return g.Node("Var.GetBool", 0, "f"); }, true },
		{ "GetBool of a variable never set", [](GraphBuilder& g) { return g.Node("Var.GetBool", 0, "none"); }, false },
		{ "And of two that hold", [](GraphBuilder& g) { return Join(g, "Logic.And", Bool(g, true), Compare(g, "Logic.Less", 1, 2)); }, true },
		{ "And skips its second input when the first fails", [](GraphBuilder& g) { return Join(g, "Logic.And", Bool(g, false), Costly(g)); }, false },
		{ "Or reads its second input when the first fails", [](GraphBuilder& g) { return Join(g, "Logic.Or", Bool(g, false), Bool(g, true)); }, true },
		{ "Or skips its second input when the first holds", [](GraphBuilder& g) { return Join(g, "Logic.Or", Bool(g, true), Costly(g)); }, true },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.Name);
		GraphBuilder g;
		// SetBool stores 1 or 0 in x, so the result can be read back as a float. A flow that never
		// reached this node would leave the fallback of Var, which matches neither.
		const int32_t set = g.Node("Var.SetBool", 0, "r");
		g.Input(set, c.Build(g));
		g.Flow(g.Node("Event.OnUpdate"), set);
		InstallAfresh(g);
		const auto start = std::chrono::steady_clock::now();
		Run();
		EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
		EXPECT_EQ(Var("r"), c.Expected ? 1.0f : 0.0f);
	}
}

TEST_F(VisualScriptTest, Vec3NodesAndVariables)
{
	const struct
	{
		const char* Name;
		std::function<int32_t(GraphBuilder&)> Build; // returns the producer of a vector
		glm::vec3 Expected;
	} cases[] = {
		{ "AddVec3", [](GraphBuilder& g) {
			const int32_t add = g.Node("Math.AddVec3");
			g.Link(g.Node("Value.Vec3", 0, {}, glm::vec3(1, 2, 3)), 0, add, 0);
			g.Link(g.Node("Value.Vec3", 0, {}, glm::vec3(0.5f, -4, 0)), 0, add, 1);
			return add; }, glm::vec3(1.5f, -2, 3) },
		{ "GetVec3 of a vector set on start", [](GraphBuilder& g) {
			const int32_t set = g.Node("Var.SetVec3", 0, "w");
			g.Input(set, g.Node("Value.Vec3", 0, {}, glm::vec3(7, 8, 9)));
			g.Flow(g.Node("Event.OnStart"), set);
			return g.Node("Var.GetVec3", 0, "w"); }, glm::vec3(7, 8, 9) },
		{ "GetVec3 of a variable set as a float", [](GraphBuilder& g) {
			const int32_t set = g.Node("Var.SetFloat", 0, "f");
			// A float fills only x of the stored vector, so reading the variable as a vector gives
			// 2.5 followed by zeros.
			g.Input(set, g.Node("Value.Float", 2.5f));
			g.Flow(g.Node("Event.OnStart"), set);
			return g.Node("Var.GetVec3", 0, "f"); }, glm::vec3(2.5f, 0, 0) },
		{ "a vector input fed by a float reads zero", [](GraphBuilder& g) { return g.Node("Value.Float", 3.0f); }, glm::vec3(0.0f) },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.Name);
		GraphBuilder g;
		const int32_t set = g.Node("Var.SetVec3", 0, "v");
		g.Input(set, c.Build(g));
		g.Flow(g.Node("Event.OnUpdate"), set);
		// Holding this reference across the frame is fine here, because none of these graphs adds
		// or removes a component.
		auto& component = InstallAfresh(g);
		Run();
		EXPECT_EQ(component.Variables["v"], glm::vec4(c.Expected, 0.0f)) << "w is 0";
	}
}

// A cycle through a node that reads two inputs doubles the work at every level; a Sequence or a
// custom event leading back to itself triples or doubles the flow. A node met again on its own
// path gives the default or ends the flow there, and the frame ends at once.
TEST_F(VisualScriptTest, ValueCyclesReadTheDefaultAtTheRepeatedNode)
{
	const struct
	{
		const char* Name;
		std::function<void(GraphBuilder&)> Build; // stores into "r"
		float Expected;
	} cases[] = {
		{ "an input fed by its own node reads the default", [](GraphBuilder& g) {
			// Reading the sum goes to pin 0, which leads back to the node being read and so gives
			// 0. Pin 1 gives 1, and the sum is 0 + 1 = 1.
			const int32_t add = g.Node("Math.AddF");
			g.Link(add, 0, add, 0);
			g.Link(g.Node("Value.Float", 1.0f), 0, add, 1);
			g.StoreOnUpdate("r", add); }, 1.0f },
		{ "AddF with both pins fed by another AddF that reads it twice", [](GraphBuilder& g) {
			// The outer node reads the inner one, which reads the outer one twice. The outer node
			// is already on the path, so both reads give 0 and the inner sum is 0; the outer
			// result is then 0 + 1 = 1.
			const int32_t outer = g.Node("Math.AddF");
			const int32_t inner = g.Node("Math.AddF");
			g.Link(inner, 0, outer, 0);
			g.Link(g.Node("Value.Float", 1.0f), 0, outer, 1);
			g.Link(outer, 0, inner, 0);
			g.Link(outer, 0, inner, 1);
			g.StoreOnUpdate("r", outer); }, 1.0f },
		{ "SubF, MulF and DivF fed twice by themselves", [](GraphBuilder& g) {
			const int32_t sum = g.Node("Math.AddF");
			for (const char* kind : { "Math.SubF", "Math.MulF", "Math.DivF" })
			{
				const int32_t self = g.Node(kind);
				g.Link(self, 0, self, 0);
				g.Link(self, 0, self, 1);
				g.Link(self, 0, sum, 0);
			}
			g.Link(g.Node("Value.Float", 2.0f), 0, sum, 1);
			g.StoreOnUpdate("r", sum); }, 2.0f },
		{ "Or and And fed twice by themselves", [](GraphBuilder& g) {
			const int32_t either = g.Node("Logic.Or");
			g.Link(either, 0, either, 0);
			g.Link(either, 0, either, 1);
			const int32_t both = g.Node("Logic.And");
			// The Not lets the And get past its first input. Reading the And leads through the Not
			// back to the And, which gives false there; the Not makes it true, so the second input
			// is read as well. That one is the And itself and gives false, so the And is false.
			const int32_t notBoth = g.Node("Logic.Not");
			g.Link(notBoth, 0, both, 0);
			g.Link(both, 0, notBoth, 0);
			g.Link(both, 0, both, 1);
			const int32_t any = g.Node("Logic.Or");
			g.Link(either, 0, any, 0);
			g.Link(both, 0, any, 1);
			const int32_t set = g.Node("Var.SetBool", 0, "r");
			g.Input(set, any);
			g.Flow(g.Node("Event.OnUpdate"), set); }, 0.0f },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.Name);
		GraphBuilder g;
		c.Build(g);
		InstallAfresh(g);
		const auto start = std::chrono::steady_clock::now();
		Run();
		EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
		EXPECT_EQ(Var("r"), c.Expected);
	}
}

// Each value is computed once per action input: a chain that reads every link twice costs as
// many evaluations as it has nodes, not two to the power of its length.
TEST_F(VisualScriptTest, ValuesReadTwiceAreComputedOnce)
{
	// Each node doubles the one before it: 1, 2, 4 and so on up to 2^24 after 24 nodes. Powers of
	// two are exact in a float, so the result can be compared with ==. Computing every read
	// separately would take about 2^25 evaluations.
	GraphBuilder g;
	int32_t deepest = g.Node("Value.Float", 1.0f);
	for (int i = 0; i < 24; ++i)
	{
		const int32_t add = g.Node("Math.AddF");
		g.Link(deepest, 0, add, 0);
		g.Link(deepest, 0, add, 1);
		deepest = add;
	}
	g.StoreOnUpdate("r", deepest);
	Install(g);
	// The fastest of five runs is judged, so a single slow run, such as one that first fills the
	// caches, does not fail the test.
	double fastest = 1e9;
	for (int i = 0; i < 5; ++i)
	{
		timespec before{}, after{};
		// CPU time of this thread alone is measured, so time spent waiting for other threads or
		// processes does not count.
		clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
		Run();
		clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
		// The nanosecond difference may be negative when a second boundary is crossed, and the
		// seconds make up for it: from 1 s + 999999000 ns to 2 s + 1000 ns gives 1 - 0.999998 =
		// 0.000002 s.
		fastest = std::min(fastest, double(after.tv_sec - before.tv_sec) + double(after.tv_nsec - before.tv_nsec) * 1e-9);
		EXPECT_EQ(Var("r"), 16777216.0f) << "2 to the 24th";
	}
	EXPECT_LT(fastest, 0.001);
}

// Values are kept only within one input: a later action sees what an earlier one changed.
TEST_F(VisualScriptTest, AnInputReadAfterAnActionSeesItsChange)
{
	GraphBuilder g;
	const int32_t start = g.Node("Event.OnStart");
	const int32_t first = g.Counter("n");
	const int32_t second = g.Node("Var.SetFloat", 0, "copy");
	g.Input(second, g.Node("Var.GetFloat", 0, "n"));
	// The counter stores n = 1 before the flow reaches the copy. Reading n ahead of the counter
	// would have copied 0.
	g.Flow(start, first);
	g.Flow(first, second);
	Install(g);
	Run();
	EXPECT_EQ(Var("n"), 1.0f);
	EXPECT_EQ(Var("copy"), 1.0f);
}

TEST_F(VisualScriptTest, FlowLoopsRunToTheDepthLimitAndFanOutStopsAtTheBudget)
{
	const struct
	{
		const char* Name;
		std::function<void(GraphBuilder&)> Build; // counts in "n"
		float Expected; // 0: stopped by the budget
	} cases[] = {
		{ "SetFloat n + 1 into a Branch on n < 10 that loops back", [](GraphBuilder& g) {
			// Each round adds 1 and then tests n < 10. When n reaches 10 the Branch takes pin 1,
			// which has no link, and the flow ends. That is 10 rounds of two nodes, 20 in all,
			// well within the depth limit.
			const int32_t count = g.Counter("n");
			g.Flow(g.Node("Event.OnStart"), count);
			const int32_t branch = g.Node("Flow.Branch");
			const int32_t less = g.Node("Logic.Less");
			g.Link(g.Node("Var.GetFloat", 0, "n"), 0, less, 0);
			g.Link(g.Node("Value.Float", 10.0f), 0, less, 1);
			g.Input(branch, less);
			g.Flow(count, branch);
			g.Flow(branch, count, 0); }, 10.0f },
		{ "a node whose flow output leads to itself runs to the depth limit", [](GraphBuilder& g) {
			// The two frames give 512 and not 1024, because OnStart fires only in the first one.
			// Reaching the depth limit ends the flow without a warning; only the budget logs one.
			const int32_t count = g.Counter("n");
			g.Flow(g.Node("Event.OnStart"), count);
			g.Flow(count, count); }, 512.0f },
		{ "a chain of Sequences, each pin into the next", [](GraphBuilder& g) {
			// The depth stays below 20, so the depth limit never applies, but each Sequence
			// triples the work: the sixteenth would be entered 3^15 = 14348907 times. Only the
			// budget of 1000000 nodes ends the frame.
			int32_t previous = g.Node("Event.OnStart");
			for (int i = 0; i < 16; ++i)
			{
				const int32_t sequence = g.Node("Flow.Sequence");
				for (int32_t pin = 0; pin < 3; ++pin)
					g.Flow(previous, sequence, pin);
				previous = sequence;
			}
			for (int32_t pin = 0; pin < 3; ++pin)
				g.Flow(previous, g.Counter("n"), pin); }, 0.0f },
		{ "a Sequence whose three pins lead back to itself", [](GraphBuilder& g) {
			// Every entry into the Sequence leads to three more, so the depth limit alone would
			// leave the flow growing threefold for hundreds of levels. The event is OnUpdate, so
			// the budget runs out in both frames, yet the warning is expected only once.
			const int32_t sequence = g.Node("Flow.Sequence");
			g.Flow(g.Node("Event.OnUpdate"), sequence);
			const int32_t count = g.Counter("n");
			g.Flow(sequence, count, 0);
			g.Flow(count, sequence);
			g.Flow(sequence, sequence, 1);
			g.Flow(sequence, sequence, 2); }, 0.0f },
		{ "two custom events that call their own name", [](GraphBuilder& g) {
			g.Flow(g.Node("Event.OnStart"), g.Node("Action.CallEvent", 0, "Loop"));
			// Both events answer to the name they call, so each call runs two bodies that both
			// call again, and the work doubles at every level.
			for (int i = 0; i < 2; ++i)
			{
				const int32_t count = g.Counter("n");
				g.Flow(g.Node("Event.OnCustom", 0, "Loop"), count);
				g.Flow(count, g.Node("Action.CallEvent", 0, "Loop"));
			} }, 0.0f },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.Name);
		GraphBuilder g;
		c.Build(g);
		InstallAfresh(g);
		// The budget warning goes to the core logger, while the Print action writes to the console
		// logger.
		LogCapture log(Log::GetCoreLogger());
		const auto start = std::chrono::steady_clock::now();
		Run(2);
		EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
		const auto warnings = log.Messages();
		if (c.Expected != 0.0f)
		{
			EXPECT_EQ(Var("n"), c.Expected);
			EXPECT_TRUE(warnings.empty());
			continue;
		}
		const float n = Var("n");
		// The exact count depends on how the nodes share the budget, so only bounds are checked:
		// plenty of work was done before the stop, and no more than two frames' budgets were
		// spent.
		EXPECT_GT(n, 1000.0f);
		EXPECT_LT(n, 2.0f * float(VisualScriptEvaluator::FlowBudget));
		ASSERT_EQ(warnings.size(), 1u) << "once per graph";
		EXPECT_EQ(warnings[0].Level, spdlog::level::warn);
		const std::string prefix = "[Scene] Visual script 601 ran more than 1000000 nodes in one frame; it stops at node ";
		ASSERT_EQ(warnings[0].Text.substr(0, prefix.size()), prefix);
		// stoi reads the digits of the node id and stops at the text after them; without a leading
		// number it throws, which fails the test. Which node the flow stops at is left open, as
		// long as it belongs to this graph.
		const int32_t node = std::stoi(warnings[0].Text.substr(prefix.size()));
		EXPECT_TRUE(std::any_of(g.Graph->Nodes.begin(), g.Graph->Nodes.end(), [&](const VisualScriptNode& each) { return each.Id == node; }));
		EXPECT_NE(warnings[0].Text.find("until the next frame"), std::string::npos);
	}
}

TEST_F(VisualScriptTest, LoopsRunTheirBodyCappedThenFollowPinOne)
{
	const struct
	{
		const char* Name;
		const char* Kind;
		// The loop count for ForCount; the While case is fed a constant true and ignores it.
		float Count;
		float Runs;
	} cases[] = {
		{ "2.7 runs twice", "Flow.ForCount", 2.7f, 2.0f },
		{ "0 runs nothing", "Flow.ForCount", 0.0f, 0.0f },
		{ "a negative count runs nothing", "Flow.ForCount", -3.0f, 0.0f },
		{ "250000 is capped", "Flow.ForCount", 250000.0f, 100000.0f },
		{ "not a number counts as 0", "Flow.ForCount", std::nanf(""), 0.0f },
		{ "beyond an int is capped", "Flow.ForCount", 1e30f, 100000.0f },
		{ "a While that never fails is capped", "Flow.While", 0.0f, 100000.0f },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.Name);
		GraphBuilder g;
		// A fraction is cut off, so 2.7 gives 2 passes. Converting NaN or 1e30 to an int is
		// undefined in C++, so such counts must be dealt with before the conversion. The cap of
		// 100000 passes with one node each stays below the node budget, which leaves room for the
		// flow out of pin 1.
		const int32_t loop = g.Node(c.Kind);
		g.Flow(g.Node("Event.OnStart"), loop);
		g.Flow(loop, g.Counter("n"), 0);
		g.Flow(loop, g.Counter("after"), 1);
		const bool isWhile = std::string(c.Kind) == "Flow.While";
		g.Input(loop, isWhile ? g.Node("Value.Bool", 0, {}, {}, true) : g.Node("Value.Float", c.Count));
		auto& component = InstallAfresh(g);
		Run();
		// The index operator makes a missing variable read 0, as needed when the body never ran;
		// Var would return its fallback there.
		EXPECT_EQ(component.Variables["n"].x, c.Runs);
		EXPECT_EQ(Var("after"), 1.0f);
	}
}

TEST_F(VisualScriptTest, FlowStopsAtDepth512AndBranchesBySequenceOrder)
{
	GraphBuilder g;
	int32_t previous = g.Node("Event.OnStart");
	// All 600 nodes add to the same variable, so its value tells how many of them ran; the last 88
	// do not.
	for (int i = 0; i < 600; ++i)
	{
		const int32_t next = g.Counter("chain");
		g.Flow(previous, next);
		previous = next;
	}
	const int32_t sequence = g.Node("Flow.Sequence");
	// A second OnStart event in the same graph: the depth limit cuts off only the long chain, and
	// the flow from this event starts at depth 0 again.
	g.Flow(g.Node("Event.OnStart"), sequence);
	const int32_t branch = g.Node("Flow.Branch");
	g.Flow(sequence, branch, 0);
	g.Input(branch, g.Node("Value.Bool", 0, {}, {}, false));
	g.Flow(branch, g.Counter("true"), 0);
	g.Flow(branch, g.Counter("false"), 1);
	g.Flow(sequence, g.Counter("second"), 1);
	// Ids start at 1, so this link leads to no node. The flow out of pin 2 must simply end there,
	// after pins 0 and 1 have run.
	g.Link(sequence, 2, -1, 0);
	Install(g);
	Run();
	EXPECT_EQ(Var("chain"), 512.0f) << "the event node and 512 nodes after it";
	EXPECT_EQ(Var("true"), -12345.0f);
	EXPECT_EQ(Var("false"), 1.0f);
	EXPECT_EQ(Var("second"), 1.0f);
}

TEST_F(VisualScriptTest, CallEventRunsEveryMatchingCustomEventInNodeOrder)
{
	GraphBuilder g;
	const int32_t call = g.Node("Action.CallEvent", 0, "Boom");
	g.Flow(g.Node("Event.OnStart"), call);
	// The caller's own flow goes on once after the call, however many events answered to the name.
	g.Flow(call, g.Counter("then"));
	g.Flow(g.Node("Event.OnCustom", 0, "Boom"), g.Counter("a"));
	g.Flow(g.Node("Event.OnCustom", 0, "Boom"), g.Counter("a"));
	g.Flow(g.Node("Event.OnCustom", 0, "boom"), g.Counter("other"));
	Install(g);
	Run();
	EXPECT_EQ(Var("a"), 2.0f);
	EXPECT_EQ(Var("other"), -12345.0f) << "names match byte for byte";
	EXPECT_EQ(Var("then"), 1.0f);
}

TEST_F(VisualScriptTest, DestroyEndsTheFlowAndWaitsForTheEndOfThePass)
{
	GraphBuilder g;
	const int32_t destroy = g.Node("Action.Destroy");
	g.Flow(g.Node("Event.OnStart"), destroy);
	const int32_t after = g.Node("Action.Print");
	g.Flow(destroy, after);
	g.Input(after, g.Node("Value.String", 0, "after"));
	Install(g);
	Entity later = SceneRef->CreateEntity("Later");
	GraphBuilder watcher;
	watcher.Flow(watcher.Node("Event.OnStart"), watcher.Counter("seen"));
	watcher.Graph->Resolve();
	// A handle of its own keeps the watcher apart from the graph that Owner runs.
	watcher.Graph->Handle = GraphHandle + 1;
	Project::GetAssetManager()->AddMemoryAsset(watcher.Graph);
	later.AddComponent<VisualScriptComponent>().Graph = GraphHandle + 1;
	// The last added runs first: the owner, once its component is added again.
	const EntityId owner = Owner.GetHandle();
	// The order matters: the destroying graph has to run before the watcher, otherwise the watcher
	// would have counted before anything was destroyed and the test would show nothing about the
	// rest of the pass.
	SceneRef->Registry.Remove<VisualScriptComponent>(owner);
	Owner.AddComponent<VisualScriptComponent>().Graph = GraphHandle;
	LogCapture log(Log::GetConsoleLogger());
	Run();
	EXPECT_TRUE(log.Messages().empty()) << "the node after Destroy did not run";
	// The entity is looked up by the id saved earlier and is gone once the pass is over.
	EXPECT_FALSE(SceneRef->Registry.Valid(owner));
	EXPECT_EQ(later.GetComponent<VisualScriptComponent>().Variables["seen"].x, 1.0f) << "the other graph still ran";
}

TEST_F(VisualScriptTest, AGraphNotYetAvailableRunsItsStartWhenItArrives)
{
	// Frames without the graph must leave Started false; if they set it, OnStart would be lost by
	// the time the graph arrives. Afterwards two frames still count only one start.
	Run(2);
	EXPECT_FALSE(Owner.GetComponent<VisualScriptComponent>().Started);
	GraphBuilder g;
	g.Flow(g.Node("Event.OnStart"), g.Counter("started"));
	Install(g);
	Run(2);
	EXPECT_EQ(Var("started"), 1.0f);
}

TEST_F(VisualScriptTest, CallScriptFetchesTheComponentAgainAfterTheCall)
{
	ScriptMethodRecorder scripts;
	GraphBuilder g;
	const int32_t call = g.Node("Action.CallScript", 0, "Jump");
	// One move on either side of the call: the first brings the owner to x = 1, the second to x =
	// 2. A second move written through a pointer from before the call could miss the transform and
	// leave x at 1.
	const int32_t before = g.Node("Action.Translate"), after = g.Node("Action.Translate");
	const int32_t step = g.Node("Value.Vec3", 0, {}, glm::vec3(1, 0, 0));
	g.Input(before, step);
	g.Input(after, step);
	g.Flow(g.Node("Event.OnStart"), before);
	g.Flow(before, call);
	g.Flow(call, after);
	g.Flow(after, g.Counter("after"));
	Install(g);
	scripts.OnCall = [&](const Entity& entity, const std::string&) {
		// Growing the pools may move the components, the transform too, in memory.
		for (int i = 0; i < 64; ++i)
			SceneRef->CreateEntity().AddComponent<VisualScriptComponent>();
	};
	Run();
	EXPECT_EQ(scripts.Calls, std::vector<std::string>{ "Jump" });
	EXPECT_EQ(Var("after"), 1.0f);
	EXPECT_EQ(Owner.GetComponent<TransformComponent>().Translation, glm::vec3(2, 0, 0)) << "both moves reach the owner's transform";

	// Now the call takes away the very component whose graph is running. Started is reset so that
	// OnStart leads the flow to the call once more.
	scripts.OnCall = [&](const Entity& entity, const std::string&) { SceneRef->Registry.Remove<VisualScriptComponent>(entity.GetHandle()); };
	Owner.GetComponent<VisualScriptComponent>().Started = false;
	Run();
	EXPECT_FALSE(Owner.HasComponent<VisualScriptComponent>()) << "the graph stopped once its component went";
}

TEST_F(VisualScriptTest, AGraphReplacedByAScriptCallRunsAnewForTheNextComponent)
{
	ScriptMethodRecorder scripts;
	GraphBuilder first;
	// One event triggers the swap and another stores 1, so the value left in the later entity
	// tells which graph its run used to the end.
	first.Flow(first.Node("Event.OnUpdate"), first.Node("Action.CallScript", 0, "Swap"));
	first.StoreOnUpdate("graph", first.Node("Value.Float", 1.0f));
	Install(first);
	GraphBuilder second;
	second.StoreOnUpdate("graph", second.Node("Value.Float", 2.0f));
	// Prepared by hand and not through Install, which would put it under the handle at once; the
	// callback adds it only in the middle of the run.
	second.Graph->Resolve();
	second.Graph->Handle = GraphHandle;
	// Visited from the last component to the first: the later entity's run swaps the asset under
	// the handle that the owner shares, and goes on with the graph it has.
	Entity later = SceneRef->CreateEntity("Later");
	later.AddComponent<VisualScriptComponent>().Graph = GraphHandle;
	scripts.OnCall = [&](const Entity&, const std::string&) { Project::GetAssetManager()->AddMemoryAsset(second.Graph); };
	Run();
	EXPECT_EQ(later.GetComponent<VisualScriptComponent>().Variables["graph"].x, 1.0f);
	EXPECT_EQ(Var("graph"), 2.0f) << "the owner runs after the swap";
}

TEST_F(VisualScriptTest, ForcesAndImpulsesReachBothBodyKinds)
{
	auto world = std::make_unique<RecordingWorld3D>();
	// Taken before the move: ownership passes to the scene's physics state, but the object stays
	// where it is, so the reference remains usable for the checks below.
	RecordingWorld3D& world3D = *world;
	ScenePhysics::State(*SceneRef).World3D = std::move(world);
	RecordingBodies2D bodies2D;
	bodies2D.Valid = { 42 };
	Owner.AddComponent<Rigidbody3DComponent>().BodyID = 7;
	Owner.AddComponent<Rigidbody2DComponent>().RuntimeBody = 42;

	GraphBuilder g;
	const int32_t force = g.Node("Action.AddForce");
	const int32_t impulse = g.Node("Action.AddImpulse");
	const int32_t push = g.Node("Value.Vec3", 0, {}, glm::vec3(1, 2, 3));
	g.Flow(g.Node("Event.OnStart"), force);
	g.Flow(force, impulse);
	g.Input(force, push);
	g.Input(impulse, push);
	Install(g);
	Run();
	ASSERT_EQ(world3D.Forces.size(), 1u);
	EXPECT_EQ(world3D.Forces[0], std::make_pair(7, glm::vec3(1, 2, 3)));
	ASSERT_EQ(world3D.Impulses.size(), 1u);
	ASSERT_EQ(bodies2D.Forces.size(), 1u);
	// The 2D body gets x and y of the same vector, and z is dropped: (1, 2, 3) arrives as (1, 2).
	EXPECT_EQ(bodies2D.Forces[0].Body, 42u);
	EXPECT_EQ(bodies2D.Forces[0].Value, glm::vec2(1, 2));
	EXPECT_TRUE(bodies2D.Forces[0].Wake);
	ASSERT_EQ(bodies2D.Impulses.size(), 1u);

	// 43 is not in the set of valid bodies and -1 stands for no 3D body. Started is reset so the
	// actions do run again, and the counts staying at 1 show that they skipped both bodies.
	Owner.GetComponent<Rigidbody2DComponent>().RuntimeBody = 43;
	Owner.GetComponent<Rigidbody3DComponent>().BodyID = -1;
	Owner.GetComponent<VisualScriptComponent>().Started = false;
	Run();
	EXPECT_EQ(world3D.Forces.size(), 1u) << "no 3D body";
	EXPECT_EQ(bodies2D.Forces.size(), 1u) << "no valid 2D body";
}

TEST_F(VisualScriptTest, ActionsOnTheOwner)
{
	GraphBuilder g;
	const int32_t translate = g.Node("Action.Translate");
	const int32_t rotate = g.Node("Action.Rotate");
	const int32_t hide = g.Node("Action.SetActive");
	g.Flow(g.Node("Event.OnUpdate"), translate);
	g.Flow(translate, rotate);
	g.Flow(rotate, hide);
	// Scales the step by the frame's delta time: (1, 0, 0) * 0.5 = (0.5, 0, 0). The rotation is
	// not scaled, so one frame adds the full (0, 0, 1).
	const int32_t step = g.Node("Math.ScaleVec3");
	g.Link(g.Node("Value.Vec3", 0, {}, glm::vec3(1, 0, 0)), 0, step, 0);
	g.Link(g.Node("Value.DeltaTime"), 0, step, 1);
	g.Input(translate, step);
	g.Input(rotate, g.Node("Value.Vec3", 0, {}, glm::vec3(0, 0, 1)));
	g.Input(hide, g.Node("Value.Bool", 0, {}, {}, false));
	Install(g);
	Run(2, 0.5f);
	const auto& transform = Owner.GetComponent<TransformComponent>();
	EXPECT_EQ(transform.Translation, glm::vec3(0.5f, 0, 0)) << "the second frame is skipped: the entity went inactive";
	EXPECT_EQ(transform.Rotation, glm::vec3(0, 0, 1));
	EXPECT_FALSE(Owner.GetComponent<IDComponent>().Active);
	// The time belongs to the scene and advances by 0.5 in both frames, even though the only graph
	// was skipped in the second.
	EXPECT_FLOAT_EQ(SceneRef->VisualScriptTime, 1.0f);
}

TEST_F(VisualScriptTest, SetPositionAndSetColorOnMeshAndSprite)
{
	auto& mesh = Owner.AddComponent<MeshComponent>();
	// Another bit is set beforehand so that overwriting the mask would show: 0x04 | 0x01 = 0x05,
	// where a plain assignment would leave 0x01.
	mesh.BaseMaterial.OverrideMask = 0x04;
	Owner.AddComponent<SpriteComponent>();
	// Starting away from the origin tells setting from adding, which would end at (10, 11, 12).
	Owner.GetComponent<TransformComponent>().Translation = glm::vec3(9.0f);
	GraphBuilder g;
	const int32_t place = g.Node("Action.SetPosition");
	const int32_t paint = g.Node("Action.SetColor");
	g.Flow(g.Node("Event.OnStart"), place);
	g.Flow(place, paint);
	g.Input(place, g.Node("Value.Vec3", 0, {}, glm::vec3(1, 2, 3)));
	g.Input(paint, g.Node("Value.Vec3", 0, {}, glm::vec3(0.25f, 0.5f, 1)));
	Install(g);
	Run();
	EXPECT_EQ(Owner.GetComponent<TransformComponent>().Translation, glm::vec3(1, 2, 3));
	const auto& material = Owner.GetComponent<MeshComponent>().BaseMaterial;
	// The node takes only three components, so alpha comes out as 1.
	EXPECT_EQ(material.Albedo, glm::vec4(0.25f, 0.5f, 1, 1));
	EXPECT_EQ(material.OverrideMask, 0x05u) << "bit 0 added to the bits already set";
	EXPECT_EQ(Owner.GetComponent<SpriteComponent>().Color, glm::vec4(0.25f, 0.5f, 1, 1));
}

TEST_F(VisualScriptTest, PlaySoundTakesMuteAndPanFromTheSource)
{
	constexpr AssetHandle ClipHandle = 602;
	AssetManager::CreateMemoryAssetWithHandle<AudioClip>(ClipHandle);
	OneShotRecorder audio;
	GraphBuilder g;
	// OnUpdate makes every Run play once, so the cases can share one graph without resetting
	// Started.
	g.Flow(g.Node("Event.OnUpdate"), g.Node("Action.PlaySound"));
	Install(g);
	const struct
	{
		const char* Name;
		AssetHandle Clip;
		bool Mute, Is3D;
		int Plays;
		float Volume, Pan;
	} cases[] = {
		{ "volume and pan", ClipHandle, false, false, 1, 0.7f, -0.4f },
		{ "muted plays at volume 0", ClipHandle, true, false, 1, 0.0f, -0.4f },
		{ "a 3D source plays at pan 0", ClipHandle, false, true, 1, 0.7f, 0.0f },
		{ "no clip", 0, false, false, 0, 0, 0 },
		{ "a clip not available", 999, false, false, 0, 0, 0 },
	};
	auto& source = Owner.AddComponent<AudioSourceComponent>();
	source.Volume = 0.7f;
	source.Pitch = 1.3f;
	source.StereoPan = -0.4f;
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.Name);
		// The recorder lives through all the cases, so the plays of the previous one have to go
		// first.
		audio.Played.clear();
		auto& sound = Owner.GetComponent<AudioSourceComponent>();
		sound.Clip = c.Clip;
		sound.Mute = c.Mute;
		sound.Is3D = c.Is3D;
		Run();
		ASSERT_EQ(int(audio.Played.size()), c.Plays);
		// With nothing played there is no entry 0 to look at.
		if (c.Plays == 0)
			continue;
		EXPECT_EQ(audio.Played[0].Clip, uint64_t(ClipHandle));
		EXPECT_EQ(audio.Played[0].Volume, c.Volume);
		EXPECT_EQ(audio.Played[0].Pitch, 1.3f);
		EXPECT_EQ(audio.Played[0].Pan, c.Pan);
	}
}

TEST_F(VisualScriptTest, AStringInputFedByAnotherKindPrintsAnEmptyLine)
{
	GraphBuilder g;
	const int32_t print = g.Node("Action.Print");
	g.Flow(g.Node("Event.OnStart"), print);
	// The 5 is not turned into text: a string input takes only string producers and otherwise
	// reads empty. Print still logs its line at info level.
	g.Input(print, g.Node("Value.Float", 5.0f));
	Install(g);
	LogCapture log(Log::GetConsoleLogger());
	Run();
	EXPECT_EQ(log.Messages(), (std::vector<LogCapture::Message>{ { spdlog::level::info, "" } }));
}

}
