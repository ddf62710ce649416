// Localized UI texts: the current language's entry of a string table, written every update.
#include "AssetManager/AssetTestSupport.h"

#include "Asset/AssetManager.h"
#include "Content/StringTable.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Scene/UI/Localization.h"
#include "support/FakeDevice.h"

#include <gtest/gtest.h>

namespace Zelvane::Testing {

namespace {
	class LocalizedTextTest : public AssetTest
	{
	protected:
		void SetUp() override
		{
			AssetTest::SetUp();
			ASSERT_TRUE(Activate(RegistryText({})));
			Table = AssetManager::CreateMemoryAsset<StringTable>();
			Ref<StringTable> table = AssetManager::GetAsset<StringTable>(Table);
			// The literal is split because a hex escape takes every hex digit that follows, and
			// the "a" of "ais" would join \xA7.
			table->Languages = { "English", "Fran\xC3\xA7" "ais" };
			// Values stand in the order of Languages. "short" has one value, so the second
			// language finds none for it.
			table->Entries = { { "greeting", { "Hello", "Bonjour" } }, { "short", { "Only English" } } };
			// Must come after Entries is filled, since an index built earlier would hold no keys.
			table->IndexKeys();
		}
		void TearDown() override
		{
			// The current language outlives the fixture, so it is reset for the next test, which
			// expects to start in English.
			SetCurrentLanguage("English");
			AssetTest::TearDown();
		}

		// The text "unchanged" is a marker: if it is still there after an update, the component
		// was skipped.
		Entity Bound(AssetHandle table, const std::string& key)
		{
			Entity e = Owner->CreateEntity("Label");
			e.AddComponent<UITextComponent>().Text = "unchanged";
			auto& localized = e.AddComponent<LocalizedTextComponent>();
			localized.Table = table;
			localized.Key = key;
			return e;
		}

		AssetHandle Table = 0;
		Ref<Scene> Owner = Ref<Scene>::Create();
	};
}

TEST_F(LocalizedTextTest, ShowsTheEntryOfTheLanguageOrFallsBack)
{
	// A valid handle to an asset of another type, for the last case.
	const AssetHandle texture = AssetManager::CreateMemoryAsset<FakeTexture2D>("NotATable");
	// The language's position picks the value: the second language takes index 1, "Bonjour". An
	// unknown language falls back to index 0, while a missing key or value shows the key itself.
	// Without a usable table the text is left alone.
	const struct { const char* Name; std::string Language; AssetHandle Table; std::string Key; bool Enabled; std::string Shown; } cases[] = {
		{ "the first language", "English", Table, "greeting", true, "Hello" },
		{ "a second language, byte for byte", "Fran\xC3\xA7" "ais", Table, "greeting", true, "Bonjour" },
		{ "a language the table lacks shows the first", "German", Table, "greeting", true, "Hello" },
		{ "a language differing in case is another", "english", Table, "greeting", true, "Hello" },
		{ "a missing key shows itself", "English", Table, "farewell", true, "farewell" },
		{ "too few values show the key", "Fran\xC3\xA7" "ais", Table, "short", true, "short" },
		{ "disabled leaves the text", "English", Table, "greeting", false, "unchanged" },
		{ "no key leaves the text", "English", Table, "", true, "unchanged" },
		{ "no table leaves the text", "English", 0, "greeting", true, "unchanged" },
		{ "a texture is no table", "English", texture, "greeting", true, "unchanged" },
	};
	for (const auto& c : cases)
	{
		Entity e = Bound(c.Table, c.Key);
		e.GetComponent<LocalizedTextComponent>().Enabled = c.Enabled;
		SetCurrentLanguage(c.Language);
		Owner->UpdateLocalizedText();
		EXPECT_EQ(e.GetComponent<UITextComponent>().Text, c.Shown) << c.Name;
		// Removed so that each case updates its own label alone.
		Owner->DestroyEntity(e);
	}
}

TEST_F(LocalizedTextTest, ALanguageChangeReachesEveryBoundTextAtTheNextUpdate)
{
	EXPECT_EQ(GetCurrentLanguage(), "English");
	Entity a = Bound(Table, "greeting"), b = Bound(Table, "greeting");
	Entity plain = Owner->CreateEntity("SceneText");
	plain.AddComponent<TextComponent>().Text = "scene";
	// This entity has a table and a key but a TextComponent where the others have a
	// UITextComponent. The update must neither write to it nor add the missing component.
	plain.AddComponent<LocalizedTextComponent>() = { true, Table, "greeting" };
	Owner->UpdateLocalizedText();
	// Setting the language writes no text by itself; the labels change when UpdateLocalizedText
	// runs next.
	SetCurrentLanguage("Fran\xC3\xA7" "ais");
	EXPECT_EQ(a.GetComponent<UITextComponent>().Text, "Hello") << "not before the update";
	Owner->UpdateLocalizedText();
	EXPECT_EQ(a.GetComponent<UITextComponent>().Text, "Bonjour");
	EXPECT_EQ(b.GetComponent<UITextComponent>().Text, "Bonjour");
	EXPECT_EQ(plain.GetComponent<TextComponent>().Text, "scene") << "a scene text is never filled";
	EXPECT_FALSE(plain.HasComponent<UITextComponent>());
}

}
