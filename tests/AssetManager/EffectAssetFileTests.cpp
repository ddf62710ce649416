// The particle, sequence and visual-script files: what each reader keeps, what it drops, round
// trips, and damaged files.
#include "AssetTestSupport.h"

#include "AssetManager/ParticleAssetSerializer.h"
#include "AssetManager/SequenceSerializer.h"
#include "AssetManager/VisualScriptSerializer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace Zelvane::Testing {

namespace {
	Ref<ParticleAsset> ReadParticle(const std::string& body)
	{
		Ref<ParticleAsset> effect = DeserializeParticleAsset("Particle:\n" + body, 5, "test.zvparticle");
		EXPECT_TRUE(effect) << body;
		return effect ? effect : CreateParticleAsset();
	}
	// Works as ReadParticle does: a refused body fails the test but still gives a sequence to read
	// from, here one without the tracks the body asked for.
	Ref<Sequence> ReadSequence(const std::string& body)
	{
		Ref<Sequence> sequence = DeserializeSequence("Sequence:\n" + body, 5, "test.zvsequence");
		EXPECT_TRUE(sequence) << body;
		return sequence ? sequence : CreateSequence();
	}
	// The same for graphs, with a bare graph as the fallback.
	Ref<VisualScript> ReadGraph(const std::string& body)
	{
		Ref<VisualScript> graph = DeserializeVisualScript("VisualScript:\n" + body, 5, "test.zvvisualscript");
		EXPECT_TRUE(graph) << body;
		return graph ? graph : Ref<VisualScript>::Create();
	}
}

// Sets a missing root key, which is refused, against an empty map under that key, which is
// accepted and gives an effect with each absent value filled in.
TEST(ParticleFile, EmptyMapGivesTheMissingValuesAndBuiltLists)
{
	EXPECT_FALSE(DeserializeParticleAsset("Other: {}\n", 5, "x")) << "no Particle key";
	EXPECT_FALSE(DeserializeParticleAsset("", 5, "x"));
	const Ref<ParticleAsset> effect = ReadParticle("  {}\n");
	EXPECT_EQ(uint64_t(effect->Handle), 5u);
	EXPECT_EQ(effect->Duration, 5.0f);
	EXPECT_EQ(effect->MaxParticles, 1000);
	EXPECT_EQ(effect->Blend, int32_t(ParticleBlendMode::Additive));
	// With no ColorGradient in the file the reader builds two keys, at times 0 and 1, from the
	// start and end colours. SizeCurve is built the same way from the two size multipliers, here 1
	// and 0.
	ASSERT_EQ(effect->ColorGradient.size(), 2u);
	EXPECT_EQ(effect->ColorGradient[0].Color, glm::vec4(1.0f));
	EXPECT_EQ(effect->ColorGradient[1].Time, 1.0f);
	EXPECT_EQ(effect->ColorGradient[1].Color, glm::vec4(1, 1, 1, 0));
	ASSERT_EQ(effect->SizeCurve.size(), 2u);
	EXPECT_EQ(effect->SizeCurve[0].Value, 1.0f);
	EXPECT_EQ(effect->SizeCurve[1].Value, 0.0f);
	// Shows that the keys above come from reading: an effect made in code has none until it has
	// been through a file.
	EXPECT_TRUE(CreateParticleAsset()->ColorGradient.empty()) << "a new effect has no keys";
}

// Each row pairs a body with the check of what was read from it. Two outcomes recur: a list with
// the wrong number of elements is passed over whole, while one unreadable colour or curve number
// is replaced and its item kept. TrailPoints is held to 2..12, so 40 gives 12 while 0 and -3 both
// give 2.
TEST(ParticleFile, ValuesItemsAndListsAsTheReaderTakesThem)
{
	const struct
	{
		const char* Body;
		std::function<void(const ParticleAsset&)> Check;
	} cases[] = {
		{ "  ColorStart: [1, 0, 0, 1]\n  ColorEnd: [0, 0, 1, 1]\n  ColorGradient: []\n", [](const ParticleAsset& e) {
			// An empty list counts as no list: the two keys are built from ColorStart and
			// ColorEnd, just as when the key is absent.
			ASSERT_EQ(e.ColorGradient.size(), 2u);
			EXPECT_EQ(e.ColorGradient[0].Color, glm::vec4(1, 0, 0, 1));
			EXPECT_EQ(e.ColorGradient[1].Color, glm::vec4(0, 0, 1, 1)); } },
		{ "  ColorGradient:\n    - [0.2, 1, 1, 1]\n", [](const ParticleAsset& e) {
			// A gradient item is a time and four colour parts, five numbers in all, so this one is
			// dropped. The list is then empty, and the built keys start at 0 instead of 0.2.
			ASSERT_EQ(e.ColorGradient.size(), 2u) << "the only item had four numbers: built from start and end";
			EXPECT_EQ(e.ColorGradient[0].Time, 0.0f); } },
		{ "  ColorGradient:\n    - [0.5, x, 0, 0, 1]\n", [](const ParticleAsset& e) {
			// The item has its five elements, so it stays, and the unreadable red part becomes 1.
			// One valid key is enough to stop the reader from building its own pair.
			ASSERT_EQ(e.ColorGradient.size(), 1u);
			EXPECT_EQ(e.ColorGradient[0].Time, 0.5f);
			EXPECT_EQ(e.ColorGradient[0].Color, glm::vec4(1, 0, 0, 1)); } },
		{ "  TrailPoints: 40\n", [](const ParticleAsset& e) { EXPECT_EQ(e.TrailPoints, 12); } },
		{ "  TrailPoints: 0\n", [](const ParticleAsset& e) { EXPECT_EQ(e.TrailPoints, 2); } },
		{ "  TrailPoints: -3\n", [](const ParticleAsset& e) { EXPECT_EQ(e.TrailPoints, 2); } },
		{ "  StartSize: 0.5\n", [](const ParticleAsset& e) { EXPECT_EQ(e.StartSize, glm::vec2(0.25f)); } },
		{ "  StartSize: [1, 2, 3]\n", [](const ParticleAsset& e) { EXPECT_EQ(e.StartSize, glm::vec2(0.25f)); } },
		{ "  Texture: -1\n", [](const ParticleAsset& e) { EXPECT_EQ(uint64_t(e.Texture), 0u); } },
		{ "  Bursts:\n    - [1.5]\n    - [1, 2, 3]\n    - [0.5, 4]\n", [](const ParticleAsset& e) {
			// A burst is exactly a time and a count: the items of one and of three numbers are
			// dropped, and only [0.5, 4] is left.
			ASSERT_EQ(e.Bursts.size(), 1u);
			EXPECT_EQ(e.Bursts[0].Time, 0.5f);
			EXPECT_EQ(e.Bursts[0].Count, 4); } },
		{ "  Bursts: 3\n", [](const ParticleAsset& e) { EXPECT_TRUE(e.Bursts.empty()) << "a plain scalar has no items"; } },
		{ "  SubEmitters:\n    - {Effect: 9}\n", [](const ParticleAsset& e) {
			// Only Effect is given, so On and Count take their missing values, Death and 8.
			ASSERT_EQ(e.SubEmitters.size(), 1u);
			EXPECT_EQ(e.SubEmitters[0].On, int32_t(SubEmitterTrigger::Death));
			EXPECT_EQ(uint64_t(e.SubEmitters[0].Effect), 9u);
			EXPECT_EQ(e.SubEmitters[0].Count, 8); } },
		{ "  SizeCurve:\n    - [0.5, q]\n", [](const ParticleAsset& e) {
			// The time 0.5 is kept and the unreadable value becomes 1, as with a colour part.
			ASSERT_EQ(e.SizeCurve.size(), 1u);
			EXPECT_EQ(e.SizeCurve[0].Value, 1.0f); } },
		{ "  Space: 7\n  Blend: 9\n  Looping: maybe\n", [](const ParticleAsset& e) {
			// Numbers for enum fields are not checked against the enum on reading, so code that
			// uses them can meet values such as 7 or 9.
			EXPECT_EQ(e.Space, 7) << "out-of-range values are kept";
			EXPECT_EQ(e.Blend, 9);
			EXPECT_TRUE(e.Looping) << "a word that is no bool reads as missing"; } },
	};
	// An ASSERT inside a check leaves only that lambda, so the remaining rows still run. The trace
	// prints the body of the row that failed.
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.Body);
		// The effect returned here is a temporary that lives until the end of this statement, long
		// enough for the check that takes it by reference.
		c.Check(*ReadParticle(c.Body));
	}
}

// Every key written with a value other than its default comes back.
TEST(ParticleFile, RoundTripKeepsEveryField)
{
	// The values are picked to expose losses. One third has no short decimal form, so too few
	// written digits would change it. The handles need more than 32 bits, one of them all 64.
	// TrailPoints is 9, inside 2..12, so the clamp leaves it alone, and the lists are not empty,
	// so nothing is built in their place. A field added to the asset needs a line both here and
	// among the comparisons.
	Ref<ParticleAsset> effect = CreateParticleAsset();
	ParticleAsset& e = *effect;
	e.Duration = 2.5f;
	e.Looping = false;
	e.PlayOnAwake = false;
	e.MaxParticles = 77;
	e.Space = 0;
	e.GravityModifier = -0.75f;
	e.GpuSimulate = true;
	e.StartLifetime = glm::vec2(0.5f, 4);
	e.StartSpeed = glm::vec2(1, 2);
	e.StartSize = glm::vec2(0.125f, 1.0f / 3.0f);
	e.StartRotation = glm::vec2(-1, 1);
	e.StartColor = glm::vec4(0.1f, 0.2f, 0.3f, 0.4f);
	e.RateOverTime = 3.5f;
	e.Bursts = { { 0.25f, 3 }, { 1.0f / 3.0f, 9 } };
	e.EmitterShape = int32_t(ParticleEmitterShape::Circle);
	e.ShapeRadius = 2.25f;
	e.ConeAngle = 10.0f;
	e.ColorOverLifetime = false;
	e.ColorStart = glm::vec4(0.5f, 0.25f, 0, 1);
	e.ColorEnd = glm::vec4(0, 0, 1, 0.5f);
	e.ColorGradient = { { 0.0f, glm::vec4(1, 0, 0, 1) }, { 0.7f, glm::vec4(0, 1, 0, 0.5f) }, { 1.0f, glm::vec4(0.2f) } };
	e.SizeOverLifetime = true;
	e.SizeStartMul = 2.0f;
	e.SizeEndMul = 0.5f;
	e.SizeCurve = { { 0.0f, 2.0f }, { 0.4f, 3.0f }, { 1.0f, 0.5f } };
	e.VelocityOverLifetime = true;
	e.VelocityAccel = glm::vec3(1, -2, 3);
	e.Damping = 0.3f;
	e.Texture = 1234567890123ull;
	e.Blend = int32_t(ParticleBlendMode::Normal);
	e.SortingOrder = -4;
	e.RenderAlign = 3;
	e.StretchScale = 0.6f;
	e.Trails = true;
	e.TrailPoints = 9;
	e.TrailWidth = 0.05f;
	e.TrailColor = glm::vec4(0.9f, 0.8f, 0.7f, 0.6f);
	// The second handle is the largest 64-bit value, which a signed conversion would lose, and its
	// Count of 0 differs from the 8 that a missing Count gives.
	e.SubEmitters = { { 0, 99, 4, nullptr }, { 1, 18446744073709551615ull, 0, nullptr } };
	const Ref<ParticleAsset> back = DeserializeParticleAsset(SerializeParticleAsset(*effect), 5, "x");
	ASSERT_TRUE(back);
	const ParticleAsset& b = *back;
	EXPECT_EQ(b.Duration, e.Duration);
	EXPECT_EQ(b.Looping, e.Looping);
	EXPECT_EQ(b.PlayOnAwake, e.PlayOnAwake);
	EXPECT_EQ(b.MaxParticles, e.MaxParticles);
	EXPECT_EQ(b.Space, e.Space);
	EXPECT_EQ(b.GravityModifier, e.GravityModifier);
	EXPECT_EQ(b.GpuSimulate, e.GpuSimulate);
	EXPECT_EQ(b.StartLifetime, e.StartLifetime);
	EXPECT_EQ(b.StartSpeed, e.StartSpeed);
	EXPECT_EQ(b.StartSize, e.StartSize) << "floats keep their value";
	EXPECT_EQ(b.StartRotation, e.StartRotation);
	EXPECT_EQ(b.StartColor, e.StartColor);
	EXPECT_EQ(b.RateOverTime, e.RateOverTime);
	// The size is asserted before each loop over a list, since a shorter list would be indexed
	// past its end.
	ASSERT_EQ(b.Bursts.size(), 2u);
	for (size_t i = 0; i < 2; ++i)
	{
		EXPECT_EQ(b.Bursts[i].Time, e.Bursts[i].Time);
		EXPECT_EQ(b.Bursts[i].Count, e.Bursts[i].Count);
	}
	EXPECT_EQ(b.EmitterShape, e.EmitterShape);
	EXPECT_EQ(b.ShapeRadius, e.ShapeRadius);
	EXPECT_EQ(b.ConeAngle, e.ConeAngle);
	EXPECT_EQ(b.ColorOverLifetime, e.ColorOverLifetime);
	EXPECT_EQ(b.ColorStart, e.ColorStart);
	EXPECT_EQ(b.ColorEnd, e.ColorEnd);
	ASSERT_EQ(b.ColorGradient.size(), 3u);
	for (size_t i = 0; i < 3; ++i)
	{
		EXPECT_EQ(b.ColorGradient[i].Time, e.ColorGradient[i].Time);
		EXPECT_EQ(b.ColorGradient[i].Color, e.ColorGradient[i].Color);
	}
	EXPECT_EQ(b.SizeOverLifetime, e.SizeOverLifetime);
	EXPECT_EQ(b.SizeStartMul, e.SizeStartMul);
	EXPECT_EQ(b.SizeEndMul, e.SizeEndMul);
	ASSERT_EQ(b.SizeCurve.size(), 3u);
	for (size_t i = 0; i < 3; ++i)
	{
		EXPECT_EQ(b.SizeCurve[i].Time, e.SizeCurve[i].Time);
		EXPECT_EQ(b.SizeCurve[i].Value, e.SizeCurve[i].Value);
	}
	EXPECT_EQ(b.VelocityOverLifetime, e.VelocityOverLifetime);
	EXPECT_EQ(b.VelocityAccel, e.VelocityAccel);
	EXPECT_EQ(b.Damping, e.Damping);
	EXPECT_EQ(uint64_t(b.Texture), uint64_t(e.Texture));
	EXPECT_EQ(b.Blend, e.Blend);
	EXPECT_EQ(b.SortingOrder, e.SortingOrder);
	EXPECT_EQ(b.RenderAlign, e.RenderAlign);
	EXPECT_EQ(b.StretchScale, e.StretchScale);
	EXPECT_EQ(b.Trails, e.Trails);
	EXPECT_EQ(b.TrailPoints, e.TrailPoints);
	EXPECT_EQ(b.TrailWidth, e.TrailWidth);
	EXPECT_EQ(b.TrailColor, e.TrailColor);
	ASSERT_EQ(b.SubEmitters.size(), 2u);
	for (size_t i = 0; i < 2; ++i)
	{
		EXPECT_EQ(b.SubEmitters[i].On, e.SubEmitters[i].On);
		EXPECT_EQ(uint64_t(b.SubEmitters[i].Effect), uint64_t(e.SubEmitters[i].Effect));
		EXPECT_EQ(b.SubEmitters[i].Count, e.SubEmitters[i].Count);
	}

	// e refers to this same effect, so these changes must come after all the comparisons above.
	// They cover what a round trip does not keep: with SizeStartMul 2 and SizeEndMul 0.5, the
	// cleared curve comes back as the keys (0, 2) and (1, 0.5).
	effect->SizeCurve.clear();
	effect->TrailPoints = 40;
	const Ref<ParticleAsset> built = DeserializeParticleAsset(SerializeParticleAsset(*effect), 5, "x");
	ASSERT_TRUE(built);
	ASSERT_EQ(built->SizeCurve.size(), 2u) << "an empty curve comes back built from the multipliers";
	EXPECT_EQ(built->SizeCurve[0].Value, 2.0f);
	EXPECT_EQ(built->SizeCurve[1].Time, 1.0f);
	EXPECT_EQ(built->SizeCurve[1].Value, 0.5f);
	EXPECT_EQ(built->TrailPoints, 12) << "and TrailPoints clamped";
}

TEST(SequenceFile, TracksKeysTriggersAndEvents)
{
	EXPECT_FALSE(DeserializeSequence("Other: 1\n", 5, "x"));
	const Ref<Sequence> empty = ReadSequence("  {}\n");
	EXPECT_EQ(empty->Duration, 5.0f);
	EXPECT_TRUE(empty->Tracks.empty());

	// The first track mixes good items with bad ones. Items with the wrong number of elements are
	// dropped, and an unreadable number becomes 0, where a particle colour or curve value becomes
	// 1. Position, AudioTriggers and Events are given out of time order to show that they are
	// sorted.
	const Ref<Sequence> sequence = ReadSequence(
		"  Duration: 3\n"
		"  Tracks:\n"
		"    - Target: 42\n"
		"      Name: ~\n"
		"      ActiveRanges: [[1, 2], [1, 2, 3]]\n"
		"      Position: [[2, 1, 1, 1], [1, 5, 5], [0, 0, 0, 0], [1, 2, 3, 4, 5]]\n"
		"      Scale:\n        - [1, x, 2, 3]\n"
		"      AudioTriggers: [2, word, 1]\n"
		"      Events: [[2, Late], [1, ~], [0.5, [a]], [1, Three, 3]]\n"
		"    - Type: 0\n"
		"      Target: -4\n");
	EXPECT_EQ(sequence->Duration, 3.0f);
	ASSERT_EQ(sequence->Tracks.size(), 2u);
	const SequenceTrack& track = sequence->Tracks[0];
	EXPECT_EQ(track.Type, int32_t(SequenceTrackType::Transform)) << "a track without Type";
	EXPECT_EQ(track.Target, 42u);
	EXPECT_EQ(track.Name, "null");
	// Only [1, 2] is a start and an end; the range of three numbers is dropped.
	ASSERT_EQ(track.ActiveRanges.size(), 1u);
	EXPECT_EQ(track.Position, (std::vector<SequenceKey>{ { 0, glm::vec3(0.0f) }, { 2, glm::vec3(1.0f) } })) << "four numbers, sorted";
	EXPECT_EQ(track.Scale, (std::vector<SequenceKey>{ { 1, glm::vec3(0, 2, 3) } }));
	// The word becomes 0 and stays in the list, so 2, word, 1 sorts to 0, 1, 2.
	EXPECT_EQ(track.AudioTriggers, (std::vector<float>{ 0, 1, 2 }));
	// A '~' gives the text "null" and a nested list gives an empty text, both kept as events. The
	// item with three elements is dropped.
	EXPECT_EQ(track.Events, (std::vector<SequenceEvent>{ { 0.5f, "" }, { 1, "null" }, { 2, "Late" } }));
	EXPECT_EQ(sequence->Tracks[1].Type, 0);
	EXPECT_EQ(sequence->Tracks[1].Target, 0u) << "a minus sign does not convert";
}

TEST(SequenceFile, RoundTripOfSortedLists)
{
	// Keys and events are sorted on reading, so they are entered in time order here; otherwise the
	// lists would come back different. The ranges are deliberately out of order, because the
	// reader leaves those as written. The colon and space in the name would start a map value in
	// YAML if the writer did not quote it.
	Ref<Sequence> sequence = CreateSequence();
	sequence->Duration = 1.0f / 3.0f;
	SequenceTrack& track = sequence->Tracks.emplace_back();
	track.Type = 3;
	track.Target = 18446744073709551615ull;
	track.Name = "Sign: move";
	track.ActiveRanges = { { 2, 3 }, { 0, 1 } };
	track.Rotation = { { 0, glm::vec3(0.1f) }, { 1, glm::vec3(0.2f, 0.3f, 0.4f) } };
	track.AudioClip = 77;
	track.AudioTriggers = { 0.5f };
	track.Events = { { 0.25f, "OnCue" } };
	const Ref<Sequence> back = DeserializeSequence(SerializeSequence(*sequence), 5, "x");
	ASSERT_TRUE(back);
	EXPECT_EQ(back->Duration, sequence->Duration);
	ASSERT_EQ(back->Tracks.size(), 1u);
	const SequenceTrack& read = back->Tracks[0];
	EXPECT_EQ(read.Type, 3);
	EXPECT_EQ(read.Target, track.Target);
	EXPECT_EQ(read.Name, track.Name);
	ASSERT_EQ(read.ActiveRanges.size(), 2u);
	EXPECT_EQ(read.ActiveRanges[0].Start, 2.0f) << "ranges keep their order";
	EXPECT_EQ(read.Rotation, track.Rotation);
	EXPECT_EQ(uint64_t(read.AudioClip), 77u);
	EXPECT_EQ(read.AudioTriggers, track.AudioTriggers);
	EXPECT_EQ(read.Events, track.Events);
}

TEST(VisualScriptFile, NodesLinksAndTheirLenientValues)
{
	// Here Nodes stands at the top level, without the VisualScript key around it, and that is
	// refused. An empty map under the key is accepted, with NextId starting at 1.
	EXPECT_FALSE(DeserializeVisualScript("Nodes: []\n", 5, "x"));
	const Ref<VisualScript> empty = ReadGraph("  {}\n");
	EXPECT_EQ(empty->NextId, 1);
	EXPECT_TRUE(empty->Nodes.empty());

	// The second node's vectors have the wrong number of elements and are ignored whole. The third
	// node's have the right number with one unreadable part, and only that part becomes 0.
	const Ref<VisualScript> graph = ReadGraph(
		"  NextId: 9\n"
		"  Nodes:\n"
		"    - Type: Event.OnStart\n"
		"    - Id: 2\n"
		"      Type: Value.Vec3\n"
		"      Pos: [1, 2, 3]\n"
		"      Vec3: [1, 2]\n"
		"      Str: ~\n"
		"    - Id: 3\n"
		"      Type: Bogus\n"
		"      Pos: [4, x]\n"
		"      Vec3: [1, y, 3]\n"
		"      Float: 2.5\n"
		"      Bool: true\n"
		"      Str: [a]\n"
		"  Links: [[1, 0, 2, 1], [1, 2, 3], [x, 1, 2, 3]]\n");
	EXPECT_EQ(graph->NextId, 9);
	ASSERT_EQ(graph->Nodes.size(), 3u);
	// A node without an Id is kept with 0, and Kind is worked out from the Type text.
	EXPECT_EQ(graph->Nodes[0].Id, 0);
	EXPECT_EQ(graph->Nodes[0].Kind, VisualScriptNodeKind::EventOnStart);
	EXPECT_EQ(graph->Nodes[1].Position, glm::vec2(0.0f)) << "Pos of three numbers";
	EXPECT_EQ(graph->Nodes[1].Vec3Value, glm::vec3(0.0f)) << "Vec3 of two";
	EXPECT_EQ(graph->Nodes[1].StringValue, "null");
	// An unrecognised type does not refuse the file: the node is marked Unknown and keeps its
	// text.
	EXPECT_EQ(graph->Nodes[2].Kind, VisualScriptNodeKind::Unknown);
	EXPECT_EQ(graph->Nodes[2].Type, "Bogus");
	EXPECT_EQ(graph->Nodes[2].Position, glm::vec2(4, 0));
	EXPECT_EQ(graph->Nodes[2].Vec3Value, glm::vec3(1, 0, 3));
	EXPECT_EQ(graph->Nodes[2].FloatValue, 2.5f);
	EXPECT_TRUE(graph->Nodes[2].BoolValue);
	EXPECT_EQ(graph->Nodes[2].StringValue, "");
	// The link that starts with x has its four elements, so it is kept with 0 as the first.
	EXPECT_EQ(graph->Links, (std::vector<VisualScriptLink>{ { 1, 0, 2, 1 }, { 0, 1, 2, 3 } })) << "the three-integer link is dropped";
}

TEST(VisualScriptFile, RoundTripKeepsEveryNodeAndLink)
{
	Ref<VisualScript> graph = Ref<VisualScript>::Create();
	graph->NextId = 12;
	// The text holds a colon, quotes and a carriage return, which YAML would treat as a line break
	// unless it is escaped. The second node holds only empty and zero values, to show that these
	// come back too.
	graph->Nodes = { { 4, "Action.Print", glm::vec2(10, -20), 0.1f, glm::vec3(1, 2, 3), "say: \"hi\"\r", true },
		{ 5, "", glm::vec2(0.0f), 0.0f, glm::vec3(0.0f), "", false } };
	graph->Links = { { 4, 0, 5, 1 }, { -1, 2, 3, 4 } };
	const Ref<VisualScript> back = DeserializeVisualScript(SerializeVisualScript(*graph), 5, "x");
	ASSERT_TRUE(back);
	EXPECT_EQ(back->NextId, 12);
	ASSERT_EQ(back->Nodes.size(), 2u);
	for (size_t i = 0; i < 2; ++i)
	{
		const VisualScriptNode& a = graph->Nodes[i];
		const VisualScriptNode& b = back->Nodes[i];
		EXPECT_EQ(a.Id, b.Id);
		EXPECT_EQ(a.Type, b.Type);
		EXPECT_EQ(a.Position, b.Position);
		EXPECT_EQ(a.FloatValue, b.FloatValue);
		EXPECT_EQ(a.Vec3Value, b.Vec3Value);
		EXPECT_EQ(a.StringValue, b.StringValue);
		EXPECT_EQ(a.BoolValue, b.BoolValue);
	}
	// No Kind is set on the source nodes, so it is checked against the type's name and not against
	// the original.
	EXPECT_EQ(back->Nodes[0].Kind, VisualScriptNodeKind::ActionPrint);
	EXPECT_EQ(back->Links, graph->Links);
}

// The three readers through Load: a damaged file is a failure that names the file, and the
// reference keeps what it held.
class EffectFileLoadTest : public AssetTest
{
protected:
	// Returns the logged message.
	std::string ExpectRefused(const AssetSerializer& serializer, AssetType type, const char* file, const std::string& text)
	{
		// The trace is cut to 200 characters because some of the texts run to tens of thousands.
		SCOPED_TRACE(text.substr(0, 200));
		WriteText(file, text);
		// The reference starts out holding an unrelated asset. The pointer comparison after Load
		// then catches a reader that replaces or clears the reference before it knows that the
		// file is good.
		Ref<Asset> asset = Ref<Sequence>::Create();
		Asset* marker = asset.Raw();
		// The capture starts just before Load, so the single message expected below is the one
		// Load logged.
		LogCapture log(Log::GetCoreLogger());
		EXPECT_FALSE(serializer.Load({ 21, type, file, false, false }, asset));
		EXPECT_EQ(asset.Raw(), marker);
		const auto messages = log.Messages();
		EXPECT_EQ(messages.size(), 1u);
		// A function that returns a value cannot use ASSERT, so this return is what keeps
		// messages[0] from being read when nothing was logged. The caller then gets an empty
		// message.
		if (messages.size() != 1u)
			return {};
		EXPECT_EQ(messages[0].Level, spdlog::level::err);
		EXPECT_NE(messages[0].Text.find(file), std::string::npos) << messages[0].Text;
		return messages[0].Text;
	}
};

TEST_F(EffectFileLoadTest, LoadStoresTheAssetUnderTheHandle)
{
	WriteText("p.zvparticle", SerializeParticleAsset(*CreateParticleAsset()));
	Ref<Asset> asset;
	ASSERT_TRUE(ParticleAssetSerializer().Load({ 21, AssetType::Particle, "p.zvparticle", false, false }, asset));
	EXPECT_EQ(asset->GetAssetType(), AssetType::Particle);
	EXPECT_EQ(uint64_t(asset->Handle), 21u);

	// In contrast to the damaged files below, which must log exactly one error, a file that is not
	// there logs nothing and leaves the reference null.
	LogCapture log;
	Ref<Asset> untouched;
	EXPECT_FALSE(SequenceAssetSerializer().Load({ 22, AssetType::Sequence, "missing.zvsequence", false, false }, untouched));
	EXPECT_FALSE(untouched);
	EXPECT_TRUE(log.Messages().empty()) << "a missing file is a silent failure";
}

TEST_F(EffectFileLoadTest, DamagedFilesAreRefused)
{
	const std::string particle = SerializeParticleAsset(*CreateParticleAsset());
	// "StartLifetime: [" is 16 characters long, so the text cut at this point ends just inside a
	// list that is never closed.
	const size_t lifetime = particle.find("StartLifetime: [") + 16;
	std::string overwritten = particle;
	overwritten.replace(particle.find("StartSize: [") + 12, 4, "}}}}");
	// Besides broken syntax, these hold well-formed YAML of the wrong shape. Some lie close to
	// accepted input: StartSize with three numbers falls back to its default, but two elements
	// with one not a number are refused, and Bursts as a scalar reads as empty while Bursts as a
	// map is refused.
	const std::string particleCases[] = {
		"Particle: [1, 2\n",
		"just words\n",
		"Particle:\n  StartSize: [a, 1]\n",
		"Particle:\n  SubEmitters: [5]\n",
		"Particle:\n  Bursts: {a: 1}\n",
		particle.substr(0, lifetime),
		overwritten,
	};
	for (const std::string& text : particleCases)
		ExpectRefused(ParticleAssetSerializer(), AssetType::Particle, "p.zvparticle", text);

	// A word of the written file overwritten in place, the length kept.
	const auto overwrite = [](std::string text, const std::string& word, const std::string& with) {
		// Only the first occurrence is changed, and as many characters are replaced as the new
		// text has. "Tracks[ " is one longer than "Tracks:", so it also covers the character after
		// the word.
		const size_t at = text.find(word);
		EXPECT_NE(at, std::string::npos) << word;
		// Without this test for npos, replace would throw std::out_of_range for a word that is not
		// there and end the whole test.
		return at == std::string::npos ? std::string() : text.replace(at, with.size(), with);
	};
	// The key at time 1 and the event at 0.5 exist so that the written text contains the words
	// searched for below. Changing these values means changing those words as well.
	Ref<Sequence> sequence = CreateSequence();
	SequenceTrack& track = sequence->Tracks.emplace_back();
	track.Position = { { 1, glm::vec3(1.0f) } };
	track.Events = { { 0.5f, "OnCue" } };
	const std::string sequenceText = SerializeSequence(*sequence);
	const std::string sequenceCases[] = {
		"Sequence: {Tracks: [5]}\n",
		"Sequence: {Tracks: {a: 1}}\n",
		"Sequence\n  - :\n[",
		sequenceText.substr(0, sequenceText.find("[1, ") + 4),
		overwrite(sequenceText, "[1, 1", "}}, 1"),
		overwrite(sequenceText, "[0.5, OnCue]", "[0.5, OnCue}"),
		overwrite(sequenceText, "Tracks:", "Tracks[ "),
		overwrite(sequenceText, "- Type", "- [ype"),
	};
	for (const std::string& text : sequenceCases)
		ExpectRefused(SequenceAssetSerializer(), AssetType::Sequence, "s.zvsequence", text);

	// Two nodes and the link between them give the written text the pieces that the cuts and
	// overwrites below look for, such as "[1, 0, 2, 1]".
	Ref<VisualScript> graph = Ref<VisualScript>::Create();
	for (int32_t id : { 1, 2 })
	{
		VisualScriptNode& node = graph->Nodes.emplace_back();
		node.Id = id;
		node.Type = "Value.Float";
	}
	graph->Links = { { 1, 0, 2, 1 } };
	const std::string graphText = SerializeVisualScript(*graph);
	const std::string graphCases[] = {
		"VisualScript: {Nodes: [5]}\n",
		"VisualScript: {Links: {a: 1}}\n",
		"7\n",
		"VisualScript: {Nodes: [{Id: 1, Type: \"Value.Float\n",
		graphText.substr(0, graphText.find("Links:") + 15),
		graphText.substr(0, graphText.find("Pos: [") + 8),
		overwrite(graphText, "[1, 0, 2, 1]", "[1, 0, 2, 1}"),
		overwrite(graphText, "Pos: [", "Pos: {"),
		overwrite(graphText, "- Id", "- [d"),
		overwrite(graphText, "Nodes:", "Nodes "),
	};
	for (const std::string& text : graphCases)
		ExpectRefused(VisualScriptAssetSerializer(), AssetType::VisualScript, "v.zvvisualscript", text);
}

// An alias repeats a whole subtree at no cost in bytes: refused at the parse with the reader's
// message, as the scene and prefab readers do, before anything is built. '&' and '*' inside
// texts are no anchors.
TEST_F(EffectFileLoadTest, AnchorsAndAliasesAreRefused)
{
	// The anchored map holds 2000 position keys and the track list names it 2000 times. That is
	// about 36 KB of text, but building every track would make 4,000,000 keys. YAML allows the
	// comma left before each closing bracket, so that is not what gets the text refused.
	std::string keys;
	for (int i = 0; i < 2000; ++i)
		keys += "[1, 2, 3, 4], ";
	std::string bomb = "Sequence:\n  Shape: &t {Position: [" + keys + "]}\n  Tracks: [";
	for (int i = 0; i < 2000; ++i)
		bomb += "*t, ";
	bomb += "]\n";

	const SequenceAssetSerializer sequences;
	const ParticleAssetSerializer particles;
	const VisualScriptAssetSerializer graphs;
	// The second row has an anchor that nothing refers to, so an anchor is refused even without an
	// alias. The other rows cover all three readers.
	const struct
	{
		const AssetSerializer& Serializer;
		AssetType Type;
		const char* File;
		std::string Text;
	} cases[] = {
		{ sequences, AssetType::Sequence, "s.zvsequence", bomb },
		{ sequences, AssetType::Sequence, "s.zvsequence", "Sequence: &s {Duration: 2}\n" },
		{ particles, AssetType::Particle, "p.zvparticle", "Particle:\n  StartSize: &a [1, 2]\n  StartSpeed: *a\n" },
		{ graphs, AssetType::VisualScript, "v.zvvisualscript", "VisualScript:\n  Nodes: [&n {Id: 1}, *n]\n" },
	};
	for (const auto& c : cases)
	{
		// The two seconds cover the whole call, with writing the file and checking the log
		// included.
		const auto start = std::chrono::steady_clock::now();
		const std::string message = ExpectRefused(c.Serializer, c.Type, c.File, c.Text);
		EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
		// The ending is compared to tell this refusal from a syntax or shape error, which would
		// satisfy ExpectRefused just as well.
		EXPECT_TRUE(message.ends_with("anchors and aliases are not accepted")) << message;
	}

	// The second name needs its quotes, since a bare *star* would itself be an alias. A reader
	// that merely searched the text for these characters would refuse both names.
	const Ref<Sequence> named = ReadSequence("  Tracks: [{Name: 'Tom & Jerry'}, {Name: '*star*'}]\n");
	ASSERT_EQ(named->Tracks.size(), 2u);
	EXPECT_EQ(named->Tracks[0].Name, "Tom & Jerry");
	EXPECT_EQ(named->Tracks[1].Name, "*star*");
}

}
