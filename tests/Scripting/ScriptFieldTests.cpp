/*
 * Checks how script fields are described, converted and written, from plain text and byte helpers
 * up to a live managed object. The ScriptFieldTypes tests call pure conversion functions and need
 * no engine. The reflection and instance tests call StartEngine first, then read class data
 * through ScriptEngine and Data(), which is shared engine state. Bytes and Text build the
 * FieldValue inputs, either raw bytes or a string, and FieldOf looks up one reflected field of
 * Fixture.Fields.
 */
#include "ScriptTestSupport.h"

using namespace Zelvane;
using namespace ScriptTest;

namespace {

	// Fills the front of Data and leaves the rest as FieldValue initialises it. The copy has no
	// bounds check, so the list must fit in Data.
	FieldValue Bytes(std::initializer_list<uint8_t> bytes)
	{
		FieldValue value;
		std::copy(bytes.begin(), bytes.end(), value.Data.begin());
		return value;
	}

	FieldValue Text(const std::string& text)
	{
		FieldValue value;
		value.StringValue = text;
		return value;
	}

	// Needs a started engine. at() throws on an unknown name, so a field lost from reflection
	// fails the test instead of being compared as an empty entry.
	const ScriptField& FieldOf(const std::string& name) { return ScriptEngine::GetEntityFields("Fixture.Fields").at(name); }

}

TEST(ScriptFieldTypes, NameTablesAreExactAndComplete)
{
	// The round trip also catches two types sharing one name, since the reverse lookup can give
	// back only one of them.
	for (int32_t value = 1; value <= 24; ++value)
	{
		const auto type = ScriptFieldType(value);
		EXPECT_EQ(ScriptFieldTypeFromString(ScriptFieldTypeToString(type)), type) << value;
	}
	EXPECT_EQ(ScriptFieldTypeToString(ScriptFieldType::None), "<None>");
	EXPECT_EQ(ScriptFieldTypeToString(ScriptFieldType(23)), "Mesh");
	// 25 and -1 lie just outside the range at either end and give empty text, which differs from
	// the "<None>" of the real None value.
	EXPECT_EQ(ScriptFieldTypeToString(ScriptFieldType(25)), "");
	EXPECT_EQ(ScriptFieldTypeToString(ScriptFieldType(-1)), "");
	EXPECT_EQ(ScriptFieldTypeFromString("Mesh"), ScriptFieldType::Mesh);
	EXPECT_EQ(ScriptFieldTypeFromString("mesh"), ScriptFieldType::None);
	EXPECT_EQ(ScriptFieldTypeFromString("<None>"), ScriptFieldType::None);

	// The managed name can differ from the type's own name: MeshAsset maps to Mesh, while
	// ZelvaneEngine.Mesh is unknown and gives None.
	const std::pair<const char*, ScriptFieldType> managed[] = {
		{ "System.Single", ScriptFieldType::Float }, { "System.Boolean", ScriptFieldType::Bool },
		{ "System.String", ScriptFieldType::String }, { "ZelvaneEngine.Color", ScriptFieldType::Color },
		{ "ZelvaneEngine.Entity", ScriptFieldType::Entity }, { "ZelvaneEngine.MeshAsset", ScriptFieldType::Mesh },
		{ "ZelvaneEngine.Mesh", ScriptFieldType::None }, { "System.SByte", ScriptFieldType::None },
		{ "System.Decimal", ScriptFieldType::None }, { "Enum", ScriptFieldType::None },
	};
	for (const auto& [name, type] : managed)
		EXPECT_EQ(ScriptFieldTypeFromManagedName(name), type) << name;
}

TEST(ScriptFieldTypes, ListElementTypeNames)
{
	// The element name runs from "[[" to the first comma or closing bracket, so
	// "My.List`1[[Game.Item, Game]]" gives "Game.Item" whatever the outer type is called. Arrays
	// and unterminated text give an empty string.
	const std::pair<const char*, const char*> cases[] = {
		{ "System.Collections.Generic.List`1[[System.Int32, System.Private.CoreLib, Version=10.0.0.0]]", "System.Int32" },
		{ "System.Collections.Generic.List`1[[ZelvaneEngine.Vector3]]", "ZelvaneEngine.Vector3" },
		{ "My.List`1[[Game.Item, Game]]", "Game.Item" },
		{ "System.Single[]", "" },
		{ "List`1[[", "" },
		{ "List`1[[System.Int32", "" },
		{ "List`1", "" },
	};
	for (const auto& [name, element] : cases)
		EXPECT_EQ(GetListElementTypeName(name), element) << name;
}

TEST(ScriptFieldTypes, CollectionBytes)
{
	// The buffer starts with a four-byte little-endian count, here 3, followed by the items. A
	// bool takes one byte and any nonzero value becomes 1, so 7 is written as 1.
	EXPECT_EQ(BuildCollectionBytes({ Bytes({ 0 }), Bytes({ 7 }), Bytes({ 1 }) }, ScriptFieldType::Bool),
		(std::vector<uint8_t>{ 3, 0, 0, 0, 0, 1, 1 }));
	// Each string carries its own four-byte length and no terminator, so the empty one adds just
	// four zero bytes.
	EXPECT_EQ(BuildCollectionBytes({ Text("ab"), Text("") }, ScriptFieldType::String),
		(std::vector<uint8_t>{ 2, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0, 0, 0 }));
	// The type decides how many bytes are taken from each item: eight for a Prefab, so the 9 is
	// dropped, and two for a Short below.
	EXPECT_EQ(BuildCollectionBytes({ Bytes({ 1, 2, 3, 4, 5, 6, 7, 8, 9 }) }, ScriptFieldType::Prefab),
		(std::vector<uint8_t>{ 1, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8 }));
	EXPECT_EQ(BuildCollectionBytes({ Bytes({ 1, 2, 3 }) }, ScriptFieldType::Short), (std::vector<uint8_t>{ 1, 0, 0, 0, 1, 2 }));
	EXPECT_EQ(BuildCollectionBytes({ Bytes({ 1 }), Bytes({ 2 }) }, ScriptFieldType::None), (std::vector<uint8_t>{ 2, 0, 0, 0 }))
		<< "items of an unknown type count but write nothing";
	EXPECT_EQ(BuildCollectionBytes({ Bytes({ 1 }) }, ScriptFieldType(40)).size(), 4u);
}

TEST(ScriptFieldTypes, EnumMemberText)
{
	std::vector<std::string> names;
	std::vector<int64_t> values;
	// C has no "=" and is skipped, while names and values stay parallel.
	EXPECT_TRUE(ParseEnumMembers("A=1;B=-2;C", names, values));
	EXPECT_EQ(names, (std::vector<std::string>{ "A", "B" }));
	EXPECT_EQ(values, (std::vector<int64_t>{ 1, -2 }));

	// The number may follow a space and ends at the first character that is not a digit, so "
	// 12abc" gives 12 and an empty value gives 0. The vectors still hold the previous result, so
	// this also shows that output is replaced, not appended.
	EXPECT_TRUE(ParseEnumMembers("X= 12abc;Y=;Z=9223372036854775807;", names, values));
	EXPECT_EQ(values, (std::vector<int64_t>{ 12, 0, INT64_MAX }));
	// Without a single pair the call returns false, and it still clears what the earlier call left
	// in names.
	EXPECT_FALSE(ParseEnumMembers("NoValues;", names, values));
	EXPECT_TRUE(names.empty());
}

TEST(ScriptReflection, FieldsOfAScriptClass)
{
	StartEngine();
	struct Case { const char* Name; ScriptFieldType Type; bool Shown; bool Collection; bool List; };
	// Hidden fields stay in the map with their type, as m_Hidden does. Moods keeps its collection
	// and list flags although its element type is None.
	const Case cases[] = {
		{ "Speed", ScriptFieldType::Float, true, false, false },
		{ "m_Hidden", ScriptFieldType::Float, false, false, false },
		{ "m_Shown", ScriptFieldType::Int, true, false, false },
		{ "Hidden", ScriptFieldType::Int, false, false, false },
		{ "Both", ScriptFieldType::Int, false, false, false },
		{ "Small", ScriptFieldType::None, false, false, false },
		{ "Money", ScriptFieldType::None, false, false, false },
		{ "Address", ScriptFieldType::None, false, false, false },
		{ "Floats", ScriptFieldType::Float, true, true, false },
		{ "Names", ScriptFieldType::String, true, true, true },
		{ "Moods", ScriptFieldType::None, false, true, true },
		{ "CurrentMood", ScriptFieldType::Enum, true, false, false },
		{ "Position", ScriptFieldType::Vector3, true, false, false },
		{ "Tint", ScriptFieldType::Color, true, false, false },
		{ "Target", ScriptFieldType::Entity, true, false, false },
		{ "Spawn", ScriptFieldType::Prefab, true, false, false },
		{ "Mesh", ScriptFieldType::Mesh, true, false, false },
		{ "Clip", ScriptFieldType::AudioClip, true, false, false },
		{ "Title", ScriptFieldType::String, true, false, false },
		{ "Flags", ScriptFieldType::Bool, true, true, false },
		{ "Big", ScriptFieldType::ULong, true, false, false },
	};
	for (const Case& c : cases)
	{
		const ScriptField& field = FieldOf(c.Name);
		EXPECT_EQ(field.Type, c.Type) << c.Name;
		EXPECT_EQ(field.ShowInEditor, c.Shown) << c.Name;
		EXPECT_EQ(field.IsCollection, c.Collection) << c.Name;
		EXPECT_EQ(field.IsList, c.List) << c.Name;
	}

	// Defaults come from the initialisers, for shown plain values only.
	EXPECT_EQ(FieldOf("Speed").DefaultValue.Get<float>(), 2.5f);
	EXPECT_EQ(FieldOf("m_Shown").DefaultValue.Get<int32_t>(), 7);
	EXPECT_EQ(FieldOf("m_Hidden").DefaultValue.Get<float>(), 0.0f);
	EXPECT_EQ(FieldOf("Big").DefaultValue.Get<uint64_t>(), 42u);
	EXPECT_EQ(FieldOf("Precise").DefaultValue.Get<double>(), 0.25);
	// An enum default is held as its number, not its index: 2 is Calm in the tables checked below.
	EXPECT_EQ(FieldOf("CurrentMood").DefaultValue.Get<int32_t>(), 2);
	const auto position = FieldOf("Position").DefaultValue.Get<std::array<float, 3>>();
	EXPECT_EQ(position, (std::array<float, 3>{ 1.0f, 2.0f, 3.0f }));
	const auto tint = FieldOf("Tint").DefaultValue.Get<std::array<float, 4>>();
	EXPECT_EQ(tint, (std::array<float, 4>{ 1.0f, 0.0f, 0.0f, 1.0f }));
	EXPECT_TRUE(FieldOf("Title").DefaultValue.StringValue.empty());

	// Names and values pair up by index, so Sad is -2, Happy is 1 and Calm is 2.
	EXPECT_EQ(FieldOf("CurrentMood").EnumNames, (std::vector<std::string>{ "Sad", "Happy", "Calm" }));
	EXPECT_EQ(FieldOf("CurrentMood").EnumValues, (std::vector<int64_t>{ -2, 1, 2 }));
	EXPECT_TRUE(ScriptEngine::GetEntityFields("Fixture.Nope").empty());

	const Ref<ScriptClass>& lifecycle = Data().EntityClasses.at("Fixture.Lifecycle");
	EXPECT_TRUE(lifecycle->HasMethod("OnUpdate"));
	EXPECT_TRUE(Data().EntityClasses.at("Fixture.Other")->HasMethod("OnUpdate")) << "inherited from a script class";
	EXPECT_FALSE(Data().EntityClasses.at("Fixture.Empty")->HasMethod("OnCreate")) << "the base declares no lifecycle method";
	EXPECT_TRUE(Data().CoreClasses.contains("ZelvaneEngine.Prefab"));
}

TEST(ScriptReflection, EnumMembersAreAskedOncePerProcess)
{
	StartEngine();
	std::vector<std::string> names;
	std::vector<int64_t> values;
	// This has to succeed before the Init below, because the later query can only be answered from
	// the cache.
	EXPECT_TRUE(ScriptEngine::QueryEnumMembers("Fixture.Mood", names, values));
	EXPECT_FALSE(ScriptEngine::QueryEnumMembers("Fixture.Fields", names, values)) << "not an enum";

	// Without the game loaded the managed side could not answer: the cache does.
	ScriptEngine::Init({ "ZelvaneScriptBridge.dll" });
	// Emptied so that the three names counted below must come from the second query.
	names.clear();
	EXPECT_TRUE(ScriptEngine::QueryEnumMembers("Fixture.Mood", names, values));
	EXPECT_EQ(names.size(), 3u);
}

TEST(ScriptInstanceFields, StoredValuesReachTheManagedObject)
{
	StartEngine();
	Ref<ScriptInstance> instance = Ref<ScriptInstance>::Create(Data().EntityClasses.at("Fixture.Fields"), UUID(11));

	FieldValueMap values;
	values["Speed"].Set(4.0f);
	values["Title"].StringValue = "héllo";
	// Four 0xFF bytes are -1 as an int32. Mood has no such member, yet the number must arrive
	// unchanged.
	values["CurrentMood"] = Bytes({ 0xFF, 0xFF, 0xFF, 0xFF });
	values["Target"].Set(uint64_t(99));
	values["Spawn"].Set(uint64_t(1234));
	values["Mesh"].Set(uint64_t(55));
	values["Flags"].Items = { Bytes({ 0 }), Bytes({ 7 }), Bytes({ 1 }) };
	values["Names"].Items = { Text("a"), Text("b") };
	values["Position"].Set(std::array<float, 3>{ 4.0f, 5.0f, 6.0f });
	// Matches no field of the class, so it must be logged while the other overrides still apply.
	values["Nope"].Set(1);

	// Has to exist before SetFieldOverrides runs, or the message would be missed.
	LogCapture log;
	instance->SetFieldOverrides(values);
	EXPECT_TRUE(log.ContainsText("An override was encountered for a field that does not exist: Nope"));

	int32_t mood = 0;
	instance->GetManagedObject().GetFieldValueRaw("CurrentMood", &mood);
	EXPECT_EQ(mood, -1);
	// Discards calls recorded so far, so that the next TakeCalls returns the Report line alone.
	TakeCalls();
	instance->InvokeMethod("Report");
	EXPECT_EQ(TakeCalls(), "Speed=4;Title=héllo;Mood=-1;Target=99;Spawn=1234;Mesh=55;Flags=False,True,True;Names=a,b;Position=(4, 5, 6)");

	float speed = 8.0f;
	// The value is passed by untyped address, so the variable must have the field's own type, here
	// a float.
	instance->SetFieldValue("Speed", &speed);
	instance->SetFieldValue("Missing", &speed); // not a field of the class: nothing
	float read = 0.0f;
	instance->GetManagedObject().GetFieldValueRaw("Speed", &read);
	EXPECT_EQ(read, 8.0f);
}
