// Dropdowns: option items copied from the template, the label, the marks and the popup.
#include "UITestSupport.h"

#include "Scene/UI/UIDropdowns.h"

#include <gtest/gtest.h>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {
	// A dropdown whose popup holds a masked viewport, its content and a 30-high template item
	// with a text and a toggle whose checkmark is the template's child "Check".
	struct DropdownFixture : ::testing::Test
	{
		UIScene UI;
		Entity Canvas = UI.Canvas();
		Entity Dropdown = UI.Element("Dropdown", Canvas);
		Entity Label = UI.Element("Label", Dropdown);
		Entity Popup = UI.Element("Popup", Dropdown);
		Entity Viewport = UI.Element("Viewport", Popup);
		Entity Content = UI.Element("Content", Viewport);
		Entity Template = UI.Element("Template", Content, { 0.0f, 30.0f });
		// Check is attached before ItemText, so it is the template's child 0 and the text is child
		// 1. The tests reach the copies in each item through GetChild(0) and GetChild(1), so these
		// two members must keep their order.
		Entity Check = UI.Element("Check", Template);
		Entity ItemText = UI.Element("ItemText", Template);

		// Only the components are set up here. No dropdown update runs, so a test can still change
		// the template or the options before its own first UpdateDropdowns builds the items.
		void SetUp() override
		{
			Label.AddComponent<UITextComponent>();
			Viewport.AddComponent<UIRectMask2DComponent>();
			// At 16 the text needs 16 x 1.25 = 20, less than the template's 30, so the template's
			// own height sets the item height unless a test changes one of them.
			ItemText.AddComponent<UITextComponent>().Scaling = 16.0f;
			Check.AddComponent<UIImageComponent>();
			Template.AddComponent<UIToggleComponent>().Checkmark = Check.GetUUID();
			auto& dropdown = Dropdown.AddComponent<UIDropdownComponent>();
			dropdown.Options = { "Red", "Green", "Blue" };
			dropdown.Value = 1;
			dropdown.Label = Label.GetUUID();
			dropdown.OptionsRoot = Popup.GetUUID();
		}

		UIDropdownComponent& Component() { return Dropdown.GetComponent<UIDropdownComponent>(); }
		// Looks the item up afresh by UUID, so after a rebuild it gives the new item. An index
		// past the built items throws from at() instead of reading outside the list.
		Entity Item(size_t i) { return UI.Owner->GetEntityByUUID(Component().ItemEntities.at(i)); }
	};
}

TEST_F(DropdownFixture, ItemsStackUnderTheContainerTopAndTheContainerFitsThem)
{
	UI.Owner->UpdateDropdowns();
	ASSERT_EQ(Component().ItemEntities.size(), 3u);
	EXPECT_EQ(Component().BuiltOptions, Component().Options);
	for (size_t i = 0; i < 3; ++i)
	{
		Entity item = Item(i);
		const auto& rect = item.GetComponent<RectTransformComponent>();
		// Offsets grow by one item height from the container's top: 0, 30 and 60 for the three
		// options.
		EXPECT_EQ(rect.AnchoredPosition, glm::vec2(0.0f, 30.0f * float(i)));
		EXPECT_EQ(rect.SizeDelta, glm::vec2(0.0f, 30.0f));
		EXPECT_TRUE(rect.Visible);
		EXPECT_EQ(item.GetName(), "Item (" + std::to_string(i) + ")");
		EXPECT_EQ(item.Parent().GetHandle(), Content.GetHandle());
		EXPECT_EQ(item.GetChild(1).GetComponent<UITextComponent>().Text, Component().Options[i]);
	}
	// Three items of 30 make 90. The hidden template is still a child of the container but adds
	// nothing to its height.
	EXPECT_EQ(Content.GetComponent<RectTransformComponent>().SizeDelta, glm::vec2(0.0f, 90.0f));
	EXPECT_FALSE(Template.GetComponent<RectTransformComponent>().Visible) << "the template stays, hidden";
	EXPECT_EQ(Template.Parent().GetHandle(), Content.GetHandle());
	EXPECT_EQ(Label.GetComponent<UITextComponent>().Text, "Green");
}

TEST_F(DropdownFixture, ATallTextSetsTheItemHeight)
{
	// The template is now lower than its text needs, so the larger text height of 30 must win, and
	// the third item sits at 2 x 30 = 60.
	Template.GetComponent<RectTransformComponent>().SizeDelta.y = 16.0f;
	ItemText.GetComponent<UITextComponent>().Scaling = 24.0f;
	UI.Owner->UpdateDropdowns();
	EXPECT_EQ(Item(2).GetComponent<RectTransformComponent>().AnchoredPosition.y, 60.0f) << "24 x 1.25 = 30";
}

TEST_F(DropdownFixture, EqualOptionsRebuildNothingAndALostItemRebuildsThemAll)
{
	UI.Owner->UpdateDropdowns();
	// This has to be a copy: a reference would follow the component's list through the rebuild,
	// and the comparisons below would compare the list with itself.
	const std::vector<UUID> first = Component().ItemEntities;
	Component().Options = { "Red", "Green", "Blue" };
	UI.Owner->UpdateDropdowns();
	EXPECT_EQ(Component().ItemEntities, first);

	// The options stay equal here, so the missing entity alone has to trigger the rebuild.
	UI.Owner->DestroyEntity(Item(1));
	UI.Owner->UpdateDropdowns();
	ASSERT_EQ(Component().ItemEntities.size(), 3u);
	for (size_t i = 0; i < 3; ++i)
	{
		EXPECT_NE(Component().ItemEntities[i], first[i]);
		EXPECT_FALSE(UI.Owner->GetEntityByUUID(first[i])) << "old item " << i << " is gone";
	}
	// Old items left behind by the rebuild would raise this count above four.
	EXPECT_EQ(Content.GetComponent<TransformComponent>().Children.size(), 4u) << "the template and three items";

	// Value is still 1, but the one remaining option has index 0, so there is no option text to
	// show and "Green" stays from before.
	Component().Options = { "Only" };
	UI.Owner->UpdateDropdowns();
	EXPECT_EQ(Component().ItemEntities.size(), 1u);
	EXPECT_EQ(Label.GetComponent<UITextComponent>().Text, "Green") << "a value outside the options leaves the label";
}

TEST_F(DropdownFixture, EachItemsToggleNamesItsOwnCheckmarkAndMarksTheValue)
{
	UI.Owner->UpdateDropdowns();
	for (size_t i = 0; i < 3; ++i)
	{
		Entity item = Item(i);
		const auto& toggle = item.GetComponent<UIToggleComponent>();
		// A copied toggle that kept the template's UUID would fail here, since all items would
		// then share the template's checkmark.
		EXPECT_EQ(toggle.Checkmark, item.GetChild(0).GetUUID()) << i;
		EXPECT_EQ(toggle.IsOn, i == 1) << i;
	}
	EXPECT_EQ(Template.GetComponent<UIToggleComponent>().Checkmark, Check.GetUUID());

	Component().Value = 2;
	UI.Owner->UpdateDropdowns();
	EXPECT_TRUE(Item(2).GetComponent<UIToggleComponent>().IsOn);
	EXPECT_FALSE(Item(1).GetComponent<UIToggleComponent>().IsOn);
	EXPECT_EQ(Label.GetComponent<UITextComponent>().Text, "Blue");
}

TEST_F(DropdownFixture, ThePopupIsActiveAndVisibleOnlyWhileExpanded)
{
	UI.Owner->UpdateDropdowns();
	EXPECT_FALSE(Popup.GetComponent<IDComponent>().Active);
	EXPECT_FALSE(Popup.GetComponent<RectTransformComponent>().Visible);
	Component().Expanded = true;
	UI.Owner->UpdateDropdowns();
	EXPECT_TRUE(Popup.GetComponent<IDComponent>().Active);
	EXPECT_TRUE(Popup.GetComponent<RectTransformComponent>().Visible);
}

TEST_F(DropdownFixture, AClickOpensThePopupAndAClickOnAnItemPicksIt)
{
	ScriptedPointer pointer;
	UIScriptRecorder scripts;
	UI.Owner->UpdateDropdowns();
	UI.Hit(Dropdown, { 0, 0, 100, 30 });
	Dropdown.AddComponent<UIImageComponent>();
	pointer.Click(*UI.Owner, { 10, 10 });
	EXPECT_TRUE(Component().Expanded);

	// The dropdown's own rectangle is removed, leaving the item's text as the only pointer target
	// added for the second click.
	UI.Owner->UI.HitRects.clear();
	Entity second = Item(2).GetChild(1); // the item's text
	UI.Hit(second, { 0, 100, 100, 30 });
	// Press and release are separate frames instead of one Click, because PressedEntity has to be
	// read while the button is still down.
	pointer.Frame(*UI.Owner, { 10, 110 }, true);
	EXPECT_EQ(UI.Owner->UI.PressedEntity, uint64_t(Item(2).GetUUID())) << "the item's toggle makes it the target";
	pointer.Frame(*UI.Owner, { 10, 110 }, false);
	EXPECT_EQ(Component().Value, 2);
	EXPECT_FALSE(Component().Expanded);
	EXPECT_FALSE(Popup.GetComponent<IDComponent>().Active);
	EXPECT_EQ(Label.GetComponent<UITextComponent>().Text, "Blue");
	// Calling back() on an empty vector is undefined, so the test stops here if no call was
	// recorded.
	ASSERT_FALSE(scripts.Calls.empty());
	const auto& last = scripts.Calls.back();
	EXPECT_EQ(last.Method, "OnDropdownChanged");
	EXPECT_EQ(last.Int, 2);
	EXPECT_EQ(last.Entity, uint64_t(Dropdown.GetUUID()));
}

TEST(DropdownHelpers, FindDescendantWithAndFindChildByName)
{
	UIScene ui;
	Entity root = ui.Element("Root");
	Entity a = ui.Element("A", root);
	Entity b = ui.Element("B", root);
	// Deep lies one level lower than B but under the earlier sibling A, so a depth-first search
	// meets it first, while a level-by-level search would return B.
	Entity deep = ui.Element("Deep", a);
	deep.AddComponent<UITextComponent>();
	b.AddComponent<UITextComponent>();
	EXPECT_EQ(FindDescendantWith(ui.Owner->Registry, root.GetHandle()), deep.GetHandle()) << "depth first";
	// The starting entity is itself a candidate, not just its descendants.
	EXPECT_EQ(FindDescendantWith(ui.Owner->Registry, b.GetHandle()), b.GetHandle());

	UIToggleComponent toggle;
	toggle.Checkmark = 0;
	FindChildByName(ui.Owner->Registry, root.GetHandle(), "B", toggle);
	EXPECT_EQ(toggle.Checkmark, b.GetUUID());
	FindChildByName(ui.Owner->Registry, root.GetHandle(), "Deep", toggle);
	EXPECT_EQ(toggle.Checkmark, b.GetUUID()) << "a set checkmark stays";
}
