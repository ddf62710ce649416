/*
 * Checks how script field values pass between YAML text, FieldValue and the override store. The
 * first tests call the serializer's value writer and reader directly; the later ones read whole
 * entity records and look values up by entity id, class name and field name. The store and
 * SceneSystems are reached through static calls and outlive a test, so tests that depend on their
 * contents seed, clear or restore them.
 */
#include "Scene/SceneSystem.h"
#include "Scene/ScriptField.h"
#include "Scene/ScriptFieldOverrides.h"
#include "SceneFileSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <cstring>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {

	// Type and IsCollection are the only field settings made here, so they and the value decide
	// the text. The return copies it into a string, because the emitter's buffer dies with the
	// emitter.
	std::string Written(ScriptFieldType type, const FieldValue& value, bool collection = false)
	{
		ScriptField field;
		field.Type = type;
		field.IsCollection = collection;
		YAML::Emitter out;
		SceneSerializer::WriteFieldValue(out, field, value);
		return out.c_str();
	}

	// The text is parsed as a document of its own, so "[1, 2]" arrives as a sequence and "65" as a
	// scalar. Conversion errors are left to the caller as YAML::Exception.
	FieldValue Read(ScriptFieldType type, const std::string& text, bool collection = false)
	{
		FieldValue value;
		SceneSerializer::ReadFieldValue(type, YAML::Load(text), value, collection);
		return value;
	}

	// The argument's type picks what is stored, which is why callers cast: a bare 42 would be set
	// as an int, not as the uint64_t of an entity id.
	template<typename T>
	FieldValue Of(const T& v)
	{
		FieldValue value;
		value.Set(v);
		return value;
	}

}

// Every script field type: the text written for a value, and what reading that text gives.
TEST(ScriptRecords, TwentyFourTypes)
{
	using T = ScriptFieldType;
	// Strings are held in StringValue, beside Data, so this value is not built with Of.
	FieldValue text;
	text.StringValue = "hello world";
	struct Case { T Type; FieldValue Value; const char* Text; };
	// Floats carry enough digits to read back exactly: 9 significant ones for 0.1f, 17 for 0.1. A
	// Char is written as its code, 'A' as 65. The largest ULong would round to 2^64 if it passed
	// through a double, so that row also proves integers stay integers.
	const Case cases[] = {
		{ T::Float, Of(0.1f), "0.100000001" },
		{ T::Double, Of(0.1), "0.10000000000000001" },
		{ T::Char, Of(uint16_t('A')), "65" },
		{ T::Short, Of(int16_t(-300)), "-300" },
		{ T::Int, Of(int32_t(-3)), "-3" },
		{ T::Long, Of(int64_t(-5000000000)), "-5000000000" },
		{ T::Byte, Of(uint8_t(200)), "200" },
		{ T::UShort, Of(uint16_t(65535)), "65535" },
		{ T::UInt, Of(uint32_t(4000000000u)), "4000000000" },
		{ T::ULong, Of(uint64_t(18446744073709551615ull)), "18446744073709551615" },
		{ T::Bool, Of(true), "true" },
		{ T::Vector2, Of(glm::vec2(1, 2)), "[1, 2]" },
		{ T::Vector3, Of(glm::vec3(1, 2, 3)), "[1, 2, 3]" },
		{ T::Vector4, Of(glm::vec4(1, 2, 3, 4)), "[1, 2, 3, 4]" },
		{ T::Color, Of(glm::vec4(0.5f, 0, 1, 1)), "[0.5, 0, 1, 1]" },
		{ T::Entity, Of(uint64_t(42)), "42" },
		{ T::Prefab, Of(uint64_t(43)), "43" },
		{ T::String, text, "hello world" },
		{ T::Enum, Of(int32_t(-2)), "-2" },
		{ T::AudioClip, Of(uint64_t(44)), "44" },
		{ T::Texture, Of(uint64_t(45)), "45" },
		{ T::Material, Of(uint64_t(46)), "46" },
		{ T::Mesh, Of(uint64_t(47)), "47" },
		{ T::Font, Of(uint64_t(18446744073709551000ull)), "18446744073709551000" },
	};
	for (const Case& c : cases)
	{
		const std::string name = ScriptFieldTypeToString(c.Type);
		EXPECT_EQ(ScriptFieldTypeFromString(name), c.Type);
		EXPECT_EQ(Written(c.Type, c.Value), c.Text) << name;
		// Reads the expected text, not the writer's output, so a matching mistake in writer and
		// reader cannot cancel out.
		const FieldValue back = Read(c.Type, c.Text);
		// Both parts are compared: a number must leave StringValue as a fresh value has it, and a
		// string must do the same for Data.
		EXPECT_EQ(back.Data, c.Value.Data) << name;
		EXPECT_EQ(back.StringValue, c.Value.StringValue) << name;
	}
	// A byte keeps the low eight bits: 300 - 256 = 44. A negative UInt or a vector with too few
	// parts throws instead.
	EXPECT_EQ(Read(T::Byte, "300").Get<uint8_t>(), 44);
	EXPECT_THROW(Read(T::UInt, "-1"), YAML::Exception);
	EXPECT_THROW(Read(T::Vector3, "[1, 2]"), YAML::Exception);
	EXPECT_EQ(ScriptFieldTypeFromString("<None>"), T::None);
}

TEST(ScriptRecords, Collections)
{
	FieldValue array;
	// The one-argument vec3 fills all three parts, so i = 2 gives [2, 2, 2].
	for (int i = 1; i <= 3; ++i)
		array.Items.push_back(Of(glm::vec3(float(i))));
	EXPECT_EQ(Written(ScriptFieldType::Vector3, array, true), "[[1, 1, 1], [2, 2, 2], [3, 3, 3]]");
	EXPECT_EQ(Written(ScriptFieldType::Int, FieldValue(), true), "[]");
	EXPECT_EQ(Read(ScriptFieldType::Vector3, "[[1, 1, 1], [2, 2, 2], [3, 3, 3]]", true).Items.size(), 3u);
	EXPECT_TRUE(Read(ScriptFieldType::Int, "[]", true).Items.empty());
	// A scalar where a sequence belongs gives an empty collection, not an exception.
	EXPECT_TRUE(Read(ScriptFieldType::Int, "5", true).Items.empty());

	LogCapture capture(Log::GetCoreLogger());
	// Elements of type None still take their places, and each one logs: two elements, two
	// messages.
	EXPECT_EQ(Read(ScriptFieldType::None, "[1, 2]", true).Items.size(), 2u);
	EXPECT_EQ(capture.Count("Unknown value type detected in file"), 2u);
}

TEST(ScriptRecords, BlockIntoTheOverrideStore)
{
	// Entity 999 is not in the scene below. Its entry must be gone after the load, which shows
	// that a load replaces the store instead of adding to it.
	ScriptFieldOverrides::Get(999)["Stale"]["X"] = Of(1);
	LogCapture capture(Log::GetCoreLogger());
	// Speed comes twice and the later 4 wins. Lost has no Value and is not stored. Odd has an
	// unknown type, so it is stored with default data and one logged message. The script without a
	// Name is dropped together with its field A, which leaves two attached scripts.
	LoadedScene loaded = LoadScene(OneEntity(
		"    ScriptComponent:\n      Enabled: false\n      AttachedEntityScripts:\n"
		"        - Name: Game.Player\n          FieldValues:\n"
		"            - {Name: Speed, Type: Float, Value: 2.5}\n"
		"            - {Name: Lost, Type: Int}\n"
		"            - {Name: Odd, Type: Blob, Value: 3}\n"
		"            - {Name: Speed, Type: Float, Value: 4}\n"
		"        - Enabled: false\n          FieldValues:\n            - {Name: A, Type: Int, Value: 1}\n"
		"        - Name: Game.Camera\n          Enabled: false\n"));
	ASSERT_TRUE(loaded.Loaded);
	const auto& scripts = Only(loaded.Scene).GetComponent<ScriptComponent>();
	EXPECT_FALSE(scripts.Enabled);
	ASSERT_EQ(scripts.AttachedEntityScripts.size(), 2u);
	// The record has no Enabled key, so the script counts as enabled.
	EXPECT_TRUE(scripts.AttachedEntityScripts[0].Enabled);
	EXPECT_FALSE(scripts.AttachedEntityScripts[1].Enabled);

	EXPECT_FALSE(ScriptFieldOverrides::Has(999));
	const FieldValueMap& values = ScriptFieldOverrides::Get(7).at("Game.Player");
	EXPECT_EQ(values.size(), 2u);
	EXPECT_EQ(values.at("Speed").Get<float>(), 4.0f);
	EXPECT_EQ(values.at("Odd").Data, FieldValue().Data);
	EXPECT_EQ(capture.Count("Unknown value type detected in file"), 1u);

	// The class is unknown to the script host, so its fields are written undeclared.
	const std::string text = SceneSerializer(loaded.Scene).SerializeToYaml();
	// Odd is expected first although Speed was read first, so the saved order is not the file's
	// order.
	EXPECT_NE(text.find("        - Name: Game.Player\n          Enabled: true\n          FieldValues:\n            - Name: Odd\n              Type: <None>\n              Value: \"\"\n"), std::string::npos) << text;
	// "Dependencies" follows at once, so a script without stored values gets no FieldValues key.
	EXPECT_NE(text.find("        - Name: Game.Camera\n          Enabled: false\nDependencies"), std::string::npos) << text;
}

namespace {

	// Declares the fields of one class, as a loaded script host would.
	class DeclaringScripts : public SceneScriptSystem
	{
	public:
		explicit DeclaringScripts(ScriptFieldMap fields) : m_Fields(std::move(fields)) {}
		// The result is a reference, so the empty map for other classes has to be a member; a
		// local one would dangle.
		const ScriptFieldMap& GetEntityFields(const std::string& className) override { return className == "Game.Player" ? m_Fields : m_None; }
		void DispatchCollisionEvent(Scene&, const Entity&, const Entity&, const std::string&) override {}
		void CleanupDestroyedEntities() override {}

	private:
		ScriptFieldMap m_Fields;
		ScriptFieldMap m_None;
	};

}

TEST(ScriptRecords, WrittenTypesComeFromTheRegisteredScripts)
{
	ScriptField speed;
	speed.Type = ScriptFieldType::Float;
	ScriptField hits;
	hits.Type = ScriptFieldType::Int;
	hits.IsCollection = true;
	hits.IsList = true;
	DeclaringScripts scripts({ { "Speed", speed }, { "Hits", hits } });
	// A copy, not a reference, so that the assignment further down can put the old systems back.
	// The pointer set next is to a local object and must not outlive this test.
	const SceneSystems saved = SceneSystems::Get();
	SceneSystems::Get().Scripts = &scripts;

	// The file disagrees with the declarations on purpose: Speed is an Int here but declared
	// Float, and Hits lacks the IsList its declaration sets.
	LoadedScene loaded = LoadScene(OneEntity(
		"    ScriptComponent:\n      AttachedEntityScripts:\n        - Name: Game.Player\n          FieldValues:\n"
		"            - {Name: Speed, Type: Int, Value: 3}\n"
		"            - {Name: Hits, Type: Int, IsCollection: true, Value: [1, 2]}\n"));
	const std::string text = SceneSerializer(loaded.Scene).SerializeToYaml();
	// Restored before ASSERT_TRUE, which leaves the test at once on failure and would skip it.
	SceneSystems::Get() = saved;
	ASSERT_TRUE(loaded.Loaded);

	// The stored bytes are kept; the declared type names them.
	EXPECT_NE(text.find("            - Name: Speed\n              Type: Float\n"), std::string::npos) << text;
	EXPECT_NE(text.find("            - Name: Hits\n              Type: Int\n              IsCollection: true\n              IsList: true\n              Value: [1, 2]\n"), std::string::npos) << text;
}

TEST(ScriptRecords, CollectModeLeavesTheStoreAlone)
{
	// Other tests store values for entity 7, which would break the last check here.
	ScriptFieldOverrides::Clear();
	ScriptFieldOverrides::Get(5)["C"]["Kept"] = Of(1);
	auto scene = Ref<Scene>::Create();
	const YAML::Node root = YAML::Load(OneEntity("    ScriptComponent:\n      AttachedEntityScripts:\n        - Name: C\n          FieldValues:\n            - {Name: F, Type: Int, Value: 9}\n"));
	// With these flags the values come back in a map nested like the store: entity id, class,
	// field.
	const auto collected = SceneSerializer(scene).DeserializeEntities(root, true, true);
	EXPECT_EQ(collected.at(7).at("C").at("F").Get<int32_t>(), 9);
	EXPECT_TRUE(ScriptFieldOverrides::Has(5));
	EXPECT_FALSE(ScriptFieldOverrides::Has(7));
}

// Two records share id 7 and class C. Both A and B remain, so the second record adds to the
// class's values and does not replace them.
TEST(ScriptRecords, SameIdAndClassMergeTheirValues)
{
	LoadedScene loaded = LoadScene("Scene: S\nEntities:\n"
		"  - Entity: 7\n    ScriptComponent:\n      AttachedEntityScripts:\n        - Name: C\n          FieldValues:\n            - {Name: A, Type: Int, Value: 1}\n"
		"  - Entity: 7\n    ScriptComponent:\n      AttachedEntityScripts:\n        - Name: C\n          FieldValues:\n            - {Name: B, Type: Int, Value: 2}\n");
	ASSERT_TRUE(loaded.Loaded);
	EXPECT_EQ(ScriptFieldOverrides::Get(7).at("C").size(), 2u);
}
