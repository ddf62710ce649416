// The UI script calls, called from C++ the way the managed side calls them.
#include "AssetManager/AssetTestSupport.h"

#include "Asset/AssetManager.h"
#include "Content/StringTable.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Scripting/ScriptCalls.gen.h"
#include "Scripting/ScriptEngine.h"
#include "ScriptFieldCases.h"
#include "support/FakeDevice.h"

#include <gtest/gtest.h>

using namespace Zelvane;
using namespace Zelvane::ScriptCalls;
using ScriptTest::ExpectFieldCases;
using ScriptTest::Field;

namespace {

	// Gives each test a fresh scene and makes it the script engine's context. The script calls
	// take an entity id and no scene, so the entities a test creates must live in this scene for a
	// call to find them.
	class UICalls : public testing::Test
	{
	protected:
		void SetUp() override
		{
			ScriptEngine::Init({});
			ScriptEngine::SetSceneContext(scene);
		}
		// Runs before the scene member is destroyed, so the engine does not keep this test's scene
		// as its context once the test is over.
		void TearDown() override { ScriptEngine::SetSceneContext(nullptr); }

		// Adds a default T to a new entity and returns the id, because that is what the calls
		// accept. A test that wants the component itself looks it up again through
		// GetEntityByUUID.
		template<typename T>
		uint64_t With()
		{
			Entity e = scene->CreateEntity("With");
			e.AddComponent<T>();
			return e.GetUUID();
		}

		Ref<Scene> scene = Ref<Scene>::Create();
	};

	// Turns a getter's string result into a std::string, which the expectations can compare with
	// literals.
	std::string Text(Coral::String result) { return Coral::TakeString(result); }
	// Fall-back answers shared by the tables below: Half is the centre used for anchors and pivot,
	// Zero2 stands for sizes and positions.
	const glm::vec2 Half(0.5f), Zero2(0.0f);
	const glm::vec4 White(1.0f);
}

// In each row the last two values are the one written and read back, then the getter's fall-back
// answer. A new field needs one row here, with a fall-back that matches what its getter really
// returns.
TEST_F(UICalls, CanvasRectAndLayoutFieldsRoundTripAndFallBack)
{
	// The negative sort order must survive the trip. ScaleFactor falls back to 1, which leaves a
	// size unchanged, where the other numbers fall back to 0.
	ExpectFieldCases<CanvasComponent>(scene, {
		Field("RenderMode", &CanvasComponent_GetRenderMode, &CanvasComponent_SetRenderMode, 7, 0), // not validated
		Field("SortOrder", &CanvasComponent_GetSortOrder, &CanvasComponent_SetSortOrder, -3, 0),
		Field("ScaleMode", &CanvasComponent_GetScaleMode, &CanvasComponent_SetScaleMode, 0, 0),
		Field("ReferenceResolution", &CanvasComponent_GetReferenceResolution, &CanvasComponent_SetReferenceResolution, glm::vec2(800, 600), Zero2),
		Field("MatchWidthOrHeight", &CanvasComponent_GetMatchWidthOrHeight, &CanvasComponent_SetMatchWidthOrHeight, 0.25f, 0.0f),
		Field("ScaleFactor", &CanvasComponent_GetScaleFactor, &CanvasComponent_SetScaleFactor, 2.0f, 1.0f),
		Field("PlaneDistance", &CanvasComponent_GetPlaneDistance, &CanvasComponent_SetPlaneDistance, 5.0f, 0.0f),
	});
	// SizeDelta is taken with a negative part, here -20, so the setter must not clamp it at 0.
	// Anchors and pivot fall back to the centre and not to a corner.
	ExpectFieldCases<RectTransformComponent>(scene, {
		Field("AnchorMin", &RectTransformComponent_GetAnchorMin, &RectTransformComponent_SetAnchorMin, glm::vec2(0, 1), Half),
		Field("AnchorMax", &RectTransformComponent_GetAnchorMax, &RectTransformComponent_SetAnchorMax, glm::vec2(1, 1), Half),
		Field("Pivot", &RectTransformComponent_GetPivot, &RectTransformComponent_SetPivot, glm::vec2(0, 0), Half),
		Field("AnchoredPosition", &RectTransformComponent_GetAnchoredPosition, &RectTransformComponent_SetAnchoredPosition, glm::vec2(3, -4), Zero2),
		Field("SizeDelta", &RectTransformComponent_GetSizeDelta, &RectTransformComponent_SetSizeDelta, glm::vec2(-20, 5), Zero2),
		Field("Rotation", &RectTransformComponent_GetRotation, &RectTransformComponent_SetRotation, 30.0f, 0.0f),
		Field("Visible", &RectTransformComponent_GetVisible, &RectTransformComponent_SetVisible, false, false),
	});
	ExpectFieldCases<UIContentSizeFitterComponent>(scene, {
		Field("HorizontalFit", &UIContentSizeFitterComponent_GetHorizontalFit, &UIContentSizeFitterComponent_SetHorizontalFit, 2, 0),
		Field("VerticalFit", &UIContentSizeFitterComponent_GetVerticalFit, &UIContentSizeFitterComponent_SetVerticalFit, 1, 0),
	});
	// The sizes fall back to -1 and not to 0, so a script can tell that answer from an element
	// that asks for a size of 0.
	ExpectFieldCases<UILayoutElementComponent>(scene, {
		Field("IgnoreLayout", &UILayoutElementComponent_GetIgnoreLayout, &UILayoutElementComponent_SetIgnoreLayout, true, false),
		Field("MinWidth", &UILayoutElementComponent_GetMinWidth, &UILayoutElementComponent_SetMinWidth, 10.0f, -1.0f),
		Field("MinHeight", &UILayoutElementComponent_GetMinHeight, &UILayoutElementComponent_SetMinHeight, 11.0f, -1.0f),
		Field("PreferredWidth", &UILayoutElementComponent_GetPreferredWidth, &UILayoutElementComponent_SetPreferredWidth, 12.0f, -1.0f),
		Field("PreferredHeight", &UILayoutElementComponent_GetPreferredHeight, &UILayoutElementComponent_SetPreferredHeight, 13.0f, -1.0f),
		Field("FlexibleWidth", &UILayoutElementComponent_GetFlexibleWidth, &UILayoutElementComponent_SetFlexibleWidth, 1.0f, -1.0f),
		Field("FlexibleHeight", &UILayoutElementComponent_GetFlexibleHeight, &UILayoutElementComponent_SetFlexibleHeight, 2.0f, -1.0f),
	});
	// GridColumns is read back as -2: the setter stores the number as it comes. Any code that
	// divides by the column count or loops over it cannot rely on this call for a positive value.
	ExpectFieldCases<UILayoutGroupComponent>(scene, {
		Field("LayoutType", &UILayoutGroupComponent_GetLayoutType, &UILayoutGroupComponent_SetLayoutType, 2, 0),
		Field("PaddingLeft", &UILayoutGroupComponent_GetPaddingLeft, &UILayoutGroupComponent_SetPaddingLeft, 1.0f, 0.0f),
		Field("PaddingRight", &UILayoutGroupComponent_GetPaddingRight, &UILayoutGroupComponent_SetPaddingRight, 2.0f, 0.0f),
		Field("PaddingTop", &UILayoutGroupComponent_GetPaddingTop, &UILayoutGroupComponent_SetPaddingTop, 3.0f, 0.0f),
		Field("PaddingBottom", &UILayoutGroupComponent_GetPaddingBottom, &UILayoutGroupComponent_SetPaddingBottom, 4.0f, 0.0f),
		Field("Spacing", &UILayoutGroupComponent_GetSpacing, &UILayoutGroupComponent_SetSpacing, 5.0f, 0.0f),
		Field("ChildAlignment", &UILayoutGroupComponent_GetChildAlignment, &UILayoutGroupComponent_SetChildAlignment, 8, 0),
		Field("ControlChildWidth", &UILayoutGroupComponent_GetControlChildWidth, &UILayoutGroupComponent_SetControlChildWidth, false, false),
		Field("ControlChildHeight", &UILayoutGroupComponent_GetControlChildHeight, &UILayoutGroupComponent_SetControlChildHeight, false, false),
		Field("ChildForceExpandWidth", &UILayoutGroupComponent_GetChildForceExpandWidth, &UILayoutGroupComponent_SetChildForceExpandWidth, true, false),
		Field("ChildForceExpandHeight", &UILayoutGroupComponent_GetChildForceExpandHeight, &UILayoutGroupComponent_SetChildForceExpandHeight, true, false),
		Field("CellSize", &UILayoutGroupComponent_GetCellSize, &UILayoutGroupComponent_SetCellSize, glm::vec2(30, 40), Zero2),
		Field("SpacingY", &UILayoutGroupComponent_GetSpacingY, &UILayoutGroupComponent_SetSpacingY, 6.0f, 0.0f),
		Field("GridColumns", &UILayoutGroupComponent_GetGridColumns, &UILayoutGroupComponent_SetGridColumns, -2, 0),
	});
	// The four paddings have different values, so a getter that reads another side's field cannot
	// pass by finding the same number there. The sides run left, bottom, right, top, unlike the
	// layout group's left, right, top, bottom.
	ExpectFieldCases<UIRectMask2DComponent>(scene, {
		Field("PaddingLeft", &UIRectMask2DComponent_GetPaddingLeft, &UIRectMask2DComponent_SetPaddingLeft, 1.0f, 0.0f),
		Field("PaddingBottom", &UIRectMask2DComponent_GetPaddingBottom, &UIRectMask2DComponent_SetPaddingBottom, 2.0f, 0.0f),
		Field("PaddingRight", &UIRectMask2DComponent_GetPaddingRight, &UIRectMask2DComponent_SetPaddingRight, 3.0f, 0.0f),
		Field("PaddingTop", &UIRectMask2DComponent_GetPaddingTop, &UIRectMask2DComponent_SetPaddingTop, 4.0f, 0.0f),
	});
}

TEST_F(UICalls, ImageTextAndControlFieldsRoundTripAndFallBack)
{
	// The colour has an alpha of 0.5, so the fourth channel is checked too. The fall-back is
	// opaque white.
	ExpectFieldCases<UIImageComponent>(scene, {
		Field("Color", &UIImageComponent_GetColor, &UIImageComponent_SetColor, glm::vec4(1, 0, 0, 0.5f), White),
		Field("Enabled", &UIImageComponent_GetEnabled, &UIImageComponent_SetEnabled, false, false),
		Field("FillAmount", &UIImageComponent_GetFillAmount, &UIImageComponent_SetFillAmount, 2.0f, 0.0f), // stored unclamped
	});
	ExpectFieldCases<UITextComponent>(scene, {
		Field("Color", &UITextComponent_GetColor, &UITextComponent_SetColor, glm::vec4(0, 1, 0, 1), White),
		Field("Scaling", &UITextComponent_GetScaling, &UITextComponent_SetScaling, 12.0f, 0.0f),
		Field("Anchor", &UITextComponent_GetAnchor, &UITextComponent_SetAnchor, 8, 0),
		Field("RichText", &UITextComponent_GetRichText, &UITextComponent_SetRichText, false, false),
	});
	ExpectFieldCases<UIInteractableComponent>(scene, {
		Field("Interactable", &UIInteractableComponent_GetInteractable, &UIInteractableComponent_SetInteractable, false, false),
	});
	// Content and the two scrollbars are entity ids. The setters take 77, 5 and 6 although this
	// test creates no entities with those ids, and 0 is the answer for none.
	ExpectFieldCases<UIScrollRectComponent>(scene, {
		Field("Content", &UIScrollRectComponent_GetContent, &UIScrollRectComponent_SetContent, uint64_t(77), uint64_t(0)),
		Field("Horizontal", &UIScrollRectComponent_GetHorizontal, &UIScrollRectComponent_SetHorizontal, true, false),
		Field("Vertical", &UIScrollRectComponent_GetVertical, &UIScrollRectComponent_SetVertical, false, false),
		Field("ScrollSensitivity", &UIScrollRectComponent_GetScrollSensitivity, &UIScrollRectComponent_SetScrollSensitivity, 3.0f, 0.0f),
		Field("HorizontalScrollbar", &UIScrollRectComponent_GetHorizontalScrollbar, &UIScrollRectComponent_SetHorizontalScrollbar, uint64_t(5), uint64_t(0)),
		Field("VerticalScrollbar", &UIScrollRectComponent_GetVerticalScrollbar, &UIScrollRectComponent_SetVerticalScrollbar, uint64_t(6), uint64_t(0)),
	});
	// Each end of the range is stored as written, with no check against the other: a minimum of 10
	// and a maximum of -10 are neither swapped nor limited.
	ExpectFieldCases<UISliderComponent>(scene, {
		Field("Value", &UISliderComponent_GetValue, &UISliderComponent_SetValue, 1.5f, 0.0f), // kept outside 0..1
		Field("MinValue", &UISliderComponent_GetMinValue, &UISliderComponent_SetMinValue, 10.0f, 0.0f),
		Field("MaxValue", &UISliderComponent_GetMaxValue, &UISliderComponent_SetMaxValue, -10.0f, 0.0f),
	});
	// Both values lie within 0..1 because these setters clamp, unlike the slider's. A number
	// outside that range would not read back as written; StateColoursScrollbarClampsAndListeners
	// covers that case.
	ExpectFieldCases<UIScrollbarComponent>(scene, {
		Field("Value", &UIScrollbarComponent_GetValue, &UIScrollbarComponent_SetValue, 0.25f, 0.0f),
		Field("Size", &UIScrollbarComponent_GetSize, &UIScrollbarComponent_SetSize, 0.5f, 0.0f),
	});
	ExpectFieldCases<UIToggleComponent>(scene, {
		Field("IsOn", &UIToggleComponent_GetIsOn, &UIToggleComponent_SetIsOn, false, false),
	});
	ExpectFieldCases<UIDropdownComponent>(scene, {
		Field("Expanded", &UIDropdownComponent_GetExpanded, &UIDropdownComponent_SetExpanded, true, false),
	});
	// The limit is positive on purpose, as the setter turns a negative one into 0 and the row
	// would then fail.
	ExpectFieldCases<UIInputFieldComponent>(scene, {
		Field("CharacterLimit", &UIInputFieldComponent_GetCharacterLimit, &UIInputFieldComponent_SetCharacterLimit, 4, 0),
		Field("IsPassword", &UIInputFieldComponent_GetIsPassword, &UIInputFieldComponent_SetIsPassword, true, false),
	});

	// No entity has the id 0x5EED. The out value starts at -7, which is no fall-back, so the
	// comparison fails if the getter returns early without writing through the pointer.
	glm::vec2 size(-7.0f);
	RectTransformComponent_GetRectSize(0x5EED, &size);
	EXPECT_EQ(size, Zero2);
	EXPECT_EQ(Text(UITextComponent_GetText(0x5EED)), "");
	EXPECT_EQ(UIImageComponent_GetTexture(0x5EED), 0u);
	// Same idea for the colour: the getter has to replace -7 with white even when it finds no
	// entity.
	glm::vec4 color(-7.0f);
	UIInteractableComponent_GetStateColor(0x5EED, 1, &color);
	EXPECT_EQ(color, White);
}

// The getter returns the size stored by the last layout pass and does not compute one from
// SizeDelta. No layout runs in this test, so setting 40 x 30 leaves the component's initial 100 x
// 100 in place.
TEST_F(UICalls, RectSizeIsThatOfTheLastLayout)
{
	const uint64_t id = With<RectTransformComponent>();
	const glm::vec2 size(40.0f, 30.0f);
	RectTransformComponent_SetSizeDelta(id, &size);
	glm::vec2 out;
	RectTransformComponent_GetRectSize(id, &out);
	EXPECT_EQ(out, glm::vec2(100.0f)) << "not laid out yet";
}

TEST_F(UICalls, TextCrossesAsUtf8)
{
	const uint64_t id = With<UITextComponent>();
	// Holds characters of two, three and four UTF-8 bytes; the four-byte one needs a surrogate
	// pair in a .NET string. The literal is split after \x9F because the following e is a hex
	// digit and would otherwise become part of the escape.
	const std::string text = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80";
	UITextComponent_SetText(id, Coral::ScopedString(text));
	// The stored text is checked as well as the getter's answer, since two conversions that are
	// wrong in opposite ways would cancel out over a round trip.
	EXPECT_EQ(scene->GetEntityByUUID(id).GetComponent<UITextComponent>().Text, text);
	EXPECT_EQ(Text(UITextComponent_GetText(id)), text);
}

// Options cross as one string with a newline between them. Setting them also has to bring the
// selected index back into the new list.
TEST_F(UICalls, DropdownOptionsSplitJoinAndClampTheValue)
{
	const uint64_t id = With<UIDropdownComponent>();
	auto& dropdown = scene->GetEntityByUUID(id).GetComponent<UIDropdownComponent>();
	// Empty text means no options, not one empty option, and the index becomes 0. A newline
	// separates and does not terminate, so "a\n" has a second, empty option and index 1 stays
	// valid. "\n" gives two empty options, so index 5 drops to 1, the last one.
	const struct { const char* Text; std::vector<std::string> Options; int32_t ValueBefore; int32_t ValueAfter; } cases[] = {
		{ "Red\nGreen\nBlue", { "Red", "Green", "Blue" }, 0, 0 },
		{ "", {}, 2, 0 },
		{ "One", { "One" }, 2, 0 },
		{ "a\nb\nc\nd", { "a", "b", "c", "d" }, 0, 0 },
		{ "a\n", { "a", "" }, 1, 1 },
		{ "\n", { "", "" }, 5, 1 },
	};
	for (const auto& c : cases)
	{
		// Written straight to the component, because UIDropdownComponent_SetValue would clamp it
		// and an index such as 5 could never be in place before the options change.
		dropdown.Value = c.ValueBefore;
		UIDropdownComponent_SetOptions(id, Coral::ScopedString(c.Text));
		EXPECT_EQ(dropdown.Options, c.Options) << c.Text;
		EXPECT_EQ(dropdown.Value, c.ValueAfter) << c.Text;
		// Joining must give back exactly the text that was set, including a trailing newline.
		EXPECT_EQ(Text(UIDropdownComponent_GetOptions(id)), c.Text);
	}
	UIDropdownComponent_SetOptions(id, Coral::ScopedString("Red\nGreen\nBlue"));
	// With three options the valid indexes are 0 to 2, so 5 is stored as 2 and -3 as 0.
	const struct { int32_t Set; int32_t Stored; } values[] = { { 5, 2 }, { -3, 0 }, { 1, 1 } };
	for (const auto& v : values)
	{
		UIDropdownComponent_SetValue(id, v.Set);
		EXPECT_EQ(UIDropdownComponent_GetValue(id), v.Stored) << v.Set;
	}
}

TEST_F(UICalls, InputFieldTextPullsTheCaretBackAndLimitsStayUnenforced)
{
	const uint64_t id = With<UIInputFieldComponent>();
	auto& field = scene->GetEntityByUUID(id).GetComponent<UIInputFieldComponent>();
	// Caret and anchor are set directly to make a selection from 1 to 5 in a text of six
	// characters.
	field.Text = "abcdef";
	field.CaretPosition = 5;
	field.SelectionAnchor = 1;
	UIInputFieldComponent_SetText(id, Coral::ScopedString("abc"));
	// The caret at 5 is past the end of "abc" and moves to 3. The anchor moves there too, although
	// 1 would still be a valid position, so no selection is left over.
	EXPECT_EQ(field.CaretPosition, 3);
	EXPECT_EQ(field.SelectionAnchor, 3);
	UIInputFieldComponent_SetText(id, Coral::ScopedString("abcdefgh"));
	EXPECT_EQ(field.CaretPosition, 3) << "a longer text leaves the caret";

	// A negative limit is stored as 0.
	UIInputFieldComponent_SetCharacterLimit(id, -5);
	EXPECT_EQ(UIInputFieldComponent_GetCharacterLimit(id), 0);
	// The limit does not apply to text set by a script: with a limit of 2, all 15 characters are
	// kept.
	UIInputFieldComponent_SetCharacterLimit(id, 2);
	UIInputFieldComponent_SetText(id, Coral::ScopedString("longer than two"));
	EXPECT_EQ(Text(UIInputFieldComponent_GetText(id)), "longer than two");
	UIInputFieldComponent_SetPlaceholder(id, Coral::ScopedString("Name"));
	EXPECT_EQ(Text(UIInputFieldComponent_GetPlaceholder(id)), "Name");
}

// The scene holds one focused field id, so focusing b takes the focus from a without a call for a.
// Zero means that no field has the focus.
TEST_F(UICalls, FocusMovesFromAToBAndUnfocusingAnotherFieldChangesNothing)
{
	const uint64_t a = With<UIInputFieldComponent>(), b = With<UIInputFieldComponent>();
	scene->GetEntityByUUID(b).GetComponent<UIInputFieldComponent>().Text = "xyz";
	UIInputFieldComponent_SetIsFocused(a, true);
	UIInputFieldComponent_SetIsFocused(b, true);
	EXPECT_FALSE(UIInputFieldComponent_GetIsFocused(a));
	EXPECT_TRUE(UIInputFieldComponent_GetIsFocused(b));
	// Gaining focus puts the caret at the end of the text, position 3 for "xyz".
	EXPECT_EQ(scene->GetEntityByUUID(b).GetComponent<UIInputFieldComponent>().CaretPosition, 3);
	// a no longer has the focus here. Clearing the scene's id without comparing it first would
	// take the focus from b.
	UIInputFieldComponent_SetIsFocused(a, false);
	EXPECT_TRUE(UIInputFieldComponent_GetIsFocused(b));
	EXPECT_EQ(scene->UI.FocusedInputField, b);
	UIInputFieldComponent_SetIsFocused(b, false);
	EXPECT_EQ(scene->UI.FocusedInputField, 0u);
	EXPECT_FALSE(UIInputFieldComponent_GetIsFocused(b));
}

TEST_F(UICalls, StateColoursScrollbarClampsAndListeners)
{
	const uint64_t id = With<UIInteractableComponent>();
	const auto& interactable = scene->GetEntityByUUID(id).GetComponent<UIInteractableComponent>();
	const glm::vec4 red(1, 0, 0, 1);
	UIInteractableComponent_SetStateColor(id, 7, &red);
	EXPECT_EQ(interactable.NormalColor, red) << "an unknown state is the normal one";
	const glm::vec4 blue(0, 0, 1, 1);
	// State 3 is the disabled colour. It is checked through the getter and in the component, so a
	// getter and setter that agree on a wrong field still fail.
	UIInteractableComponent_SetStateColor(id, 3, &blue);
	glm::vec4 out;
	UIInteractableComponent_GetStateColor(id, 3, &out);
	EXPECT_EQ(out, blue);
	EXPECT_EQ(interactable.DisabledColor, blue);

	const uint64_t bar = With<UIScrollbarComponent>();
	// The scrollbar setters clamp to 0..1: 1.5 becomes 1 and -1 becomes 0.
	UIScrollbarComponent_SetValue(bar, 1.5f);
	UIScrollbarComponent_SetSize(bar, -1.0f);
	EXPECT_EQ(UIScrollbarComponent_GetValue(bar), 1.0f);
	EXPECT_EQ(UIScrollbarComponent_GetSize(bar), 0.0f);

	const uint64_t button = With<UIButtonComponent>();
	UIButtonComponent_AddListener(button, 0, Coral::ScopedString("OnPlay"));
	// The call has no bool parameter of its own; with the integer 2 the listener's BoolValue comes
	// out true. Target 42 and entity argument 9 are kept as plain ids, with no such entities
	// created here.
	UIButtonComponent_AddListenerWithArg(button, 42, Coral::ScopedString("OnFlag"), 4, 2, 0.5f, Coral::ScopedString("s"), 9);
	EXPECT_EQ(UIButtonComponent_GetListenerCount(button), 2);
	// Listeners stay in the order they were added. This is a reference to the component's own
	// list, so its elements may only be used before the ClearListeners call below.
	const auto& listeners = scene->GetEntityByUUID(button).GetComponent<UIButtonComponent>().OnClick;
	EXPECT_EQ(listeners[0].Method, "OnPlay");
	EXPECT_EQ(listeners[0].ArgType, 0);
	EXPECT_TRUE(listeners[1].BoolValue);
	EXPECT_EQ(listeners[1].IntValue, 2);
	EXPECT_EQ(uint64_t(listeners[1].Target), 42u);
	EXPECT_EQ(uint64_t(listeners[1].EntityValue), 9u);
	EXPECT_EQ(listeners[1].StringValue, "s");
	UIButtonComponent_ClearListeners(button);
	EXPECT_EQ(UIButtonComponent_GetListenerCount(button), 0);
}

namespace Zelvane::Testing {

// Script calls that take asset handles need a working asset manager besides the scene context, so
// this fixture builds on AssetTest.
class UITextureCalls : public AssetTest
{
protected:
	void SetUp() override
	{
		// The override replaces the base SetUp, so it has to be called here, and before Activate
		// and the script engine use what it prepares.
		AssetTest::SetUp();
		// The registry is empty: the handles in these tests come from memory assets. If activation
		// fails, GoogleTest skips the test body but still runs TearDown.
		ASSERT_TRUE(Activate(RegistryText({})));
		ScriptEngine::Init({});
		ScriptEngine::SetSceneContext(scene);
	}
	// Undoes SetUp in reverse: the engine lets go of the scene while the asset side is still up.
	void TearDown() override
	{
		ScriptEngine::SetSceneContext(nullptr);
		AssetTest::TearDown();
	}
	Ref<Scene> scene = Ref<Scene>::Create();
};

TEST_F(UITextureCalls, SetTextureKeepsAResolvedTextureClearsWithZeroAndResolvesTexturesOnly)
{
	Entity e = scene->CreateEntity("Image");
	auto& image = e.AddComponent<UIImageComponent>();
	const uint64_t id = e.GetUUID();
	const AssetHandle texture = AssetManager::CreateMemoryAsset<FakeTexture2D>("Picture");
	// A valid asset of the wrong kind, to show that a handle which exists is not enough to get a
	// texture.
	const AssetHandle table = AssetManager::CreateMemoryAsset<StringTable>();

	UIImageComponent_SetTexture(id, texture);
	ASSERT_TRUE(image.TextureRef);
	// Kept to compare identity: the second call with the same handle must leave this very object
	// in place.
	Texture2D* resolved = image.TextureRef.Raw();
	UIImageComponent_SetTexture(id, texture);
	EXPECT_EQ(image.TextureRef.Raw(), resolved) << "the same handle keeps its texture";
	// The handle and the resolved reference part ways here. The component stores the table's
	// handle as given, yet the old texture is dropped, so the image does not go on showing a
	// picture that its handle no longer names.
	UIImageComponent_SetTexture(id, table);
	EXPECT_EQ(UIImageComponent_GetTexture(id), table);
	EXPECT_FALSE(image.TextureRef) << "a string table is no texture";
	// Zero clears both the handle and the reference.
	UIImageComponent_SetTexture(id, 0);
	EXPECT_EQ(image.Texture, AssetHandle(0));
	EXPECT_FALSE(image.TextureRef);
}

}
