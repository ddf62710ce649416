// The UI pass with hit rectangles injected, a scripted pointer and recorded script calls.
#include "UITestSupport.h"

#include "Scene/UI/UIInteraction.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {
	using Kind = ScriptMethodArgument::Kind;

	// The argument type decides which value field a click passes on: 1 integer, 2 float, 3 string,
	// 4 bool, 5 entity. The argument test below fills the matching field for each.
	UIButtonListener Listener(const std::string& method, int32_t argType = 0, uint64_t target = 0)
	{
		UIButtonListener listener;
		listener.Method = method;
		listener.ArgType = argType;
		listener.Target = target;
		return listener;
	}

	// Members are destroyed in reverse order, so the recorder puts the previous script system back
	// before the scene goes away. The scene's destruction therefore never reaches this recorder.
	struct UIPass : ::testing::Test
	{
		UIScene UI;
		ScriptedPointer Pointer;
		UIScriptRecorder Scripts;
		Entity Canvas = UI.Canvas();

		// Makes a button that can be clicked without any layout or drawing: its rectangle and its
		// pointer target are both written directly. The listeners are filled through the reference
		// before the next component is added, so the reference is not used after that.
		Entity Button(const std::string& name, const std::vector<std::string>& methods, const glm::vec4& rect)
		{
			Entity e = UI.Element(name, Canvas);
			auto& button = e.AddComponent<UIButtonComponent>();
			for (const std::string& method : methods)
				button.OnClick.push_back(Listener(method));
			e.AddComponent<UIImageComponent>();
			UIScene::Place(e, rect);
			// Pointer targets are appended in call order, and a later one counts as drawn on top,
			// so the order of Button calls decides which of two overlapping buttons is hit.
			UI.Hit(e, rect);
			return e;
		}
	};
}

TEST_F(UIPass, TheLaterDrawnOfTwoOverlappingButtonsTakesTheClick)
{
	Button("Under", { "OnUnder" }, { 0, 0, 100, 100 });
	Entity over = Button("Over", { "OnOver" }, { 50, 50, 100, 100 });
	// The point (75, 75) lies in both rectangles, 0 to 100 and 50 to 150.
	Pointer.Click(*UI.Owner, { 75, 75 });
	EXPECT_EQ(Scripts.Methods(), std::vector<std::string>({ "OnOver" }));
	// ScriptedPointer resets the hovered entity before each UI pass, so this value was found by
	// the pass itself from the pointer targets.
	EXPECT_EQ(UI.Owner->UI.HoveredEntity, over.GetHandle());
}

TEST_F(UIPass, AReleaseOffTheButtonClicksNothingAndOneOnItCallsEachListenerOnceInOrder)
{
	Button("Button", { "First", "Second" }, { 0, 0, 100, 100 });
	Pointer.Frame(*UI.Owner, { 10, 10 }, true);
	// The button is still held while the pointer leaves, so the release in the next frame has a
	// pressed button but no longer points at it.
	Pointer.Frame(*UI.Owner, { 500, 500 }, true);
	Pointer.Frame(*UI.Owner, { 500, 500 }, false);
	EXPECT_TRUE(Scripts.Calls.empty());
	EXPECT_EQ(UI.Owner->UI.PressedEntity, 0u);

	Pointer.Click(*UI.Owner, { 10, 10 });
	EXPECT_EQ(Scripts.Methods(), std::vector<std::string>({ "First", "Second" }));
}

TEST_F(UIPass, DisabledButtonAndNonInteractableStillClick)
{
	Entity disabled = Button("Disabled", { "OnDisabled" }, { 0, 0, 100, 100 });
	disabled.GetComponent<UIButtonComponent>().Enabled = false;
	Entity greyed = Button("Greyed", { "OnGreyed" }, { 200, 0, 100, 100 });
	greyed.GetComponent<UIInteractableComponent>().Interactable = false;

	// Both clicks reach the listeners: neither Enabled on the button nor Interactable stops a
	// click. They are made in this order because the recorded methods are compared in order.
	Pointer.Click(*UI.Owner, { 10, 10 });
	Pointer.Click(*UI.Owner, { 210, 10 });
	EXPECT_EQ(Scripts.Methods(), std::vector<std::string>({ "OnDisabled", "OnGreyed" }));
	const auto& interactable = greyed.GetComponent<UIInteractableComponent>();
	// The pointer still rests on this button after the click, yet the state is 3, disabled, and
	// not 1, hovered: disabled wins over the pointer.
	EXPECT_EQ(interactable.State, 3);
	EXPECT_EQ(greyed.GetComponent<UIImageComponent>().StateTint, interactable.DisabledColor);
}

TEST_F(UIPass, AChildImageClicksItsButtonAndTintsFollowTheState)
{
	Entity button = Button("Button", { "OnClick" }, { 0, 0, 100, 100 });
	Entity icon = UI.Element("Icon", button);
	icon.AddComponent<UIImageComponent>();
	// Added after the button's target, so at (15, 15) the icon is the one hit. It has no listener
	// of its own, and the press has to climb to its parent, which also takes the pressed tint.
	UI.Hit(icon, { 10, 10, 20, 20 });

	Pointer.Frame(*UI.Owner, { 15, 15 }, true);
	// This reference is read again after later frames, so it shows each new state without another
	// lookup. It stays usable as long as nothing in between adds or removes such a component.
	const auto& interactable = button.GetComponent<UIInteractableComponent>();
	EXPECT_EQ(interactable.State, 2) << "pressed";
	EXPECT_EQ(button.GetComponent<UIImageComponent>().StateTint, interactable.PressedColor);
	Pointer.Frame(*UI.Owner, { 15, 15 }, false);
	EXPECT_EQ(Scripts.Methods(), std::vector<std::string>({ "OnClick" }));
	EXPECT_EQ(interactable.State, 1) << "hovered";
	Pointer.Frame(*UI.Owner, { 500, 500 }, false);
	EXPECT_EQ(interactable.State, 0);
	EXPECT_EQ(button.GetComponent<UIImageComponent>().StateTint, interactable.NormalColor);
}

TEST_F(UIPass, ListenerArgumentsByKindAndAGoneEntityWarnsOncePerInstance)
{
	Entity button = Button("Button", {}, { 0, 0, 100, 100 });
	Entity other = UI.Owner->CreateEntity("Other");
	Entity gone = UI.Owner->CreateEntity("Gone");
	// The UUID is saved first, because the entity can no longer be asked for it once it is
	// destroyed.
	const uint64_t goneID = gone.GetUUID();
	UI.Owner->DestroyEntity(gone);
	auto& listeners = button.GetComponent<UIButtonComponent>().OnClick;
	// Eight listeners are set but only six are called. "Lost" names the destroyed entity and is
	// skipped with a warning, "NoRecipient" targets an ID no entity here has and is skipped
	// without one, and "Unknown" is still called, with no argument.
	listeners = { Listener("Int", 1), Listener("Float", 2), Listener("String", 3), Listener("Bool", 4), Listener("Entity", 5),
		Listener("Lost", 5), Listener("Unknown", 9), Listener("NoRecipient", 0, 12345) };
	listeners[0].IntValue = 7;
	listeners[1].FloatValue = 2.5f;
	listeners[2].StringValue = "text";
	listeners[3].BoolValue = true;
	listeners[4].EntityValue = other.GetUUID();
	listeners[5].EntityValue = goneID;
	listeners[6].IntValue = 3;
	// With two script instances the lost argument is warned about twice. The call list does not
	// double, because the recorder notes one entry per InvokeScriptMethod whatever the instance
	// count.
	Scripts.Instances = 2;
	LogCapture log(Log::GetConsoleLogger());
	Pointer.Click(*UI.Owner, { 10, 10 });

	// The checks below index the calls from 0 to 5, so a different list has to end the test here.
	ASSERT_EQ(Scripts.Methods(), std::vector<std::string>({ "Int", "Float", "String", "Bool", "Entity", "Unknown" }));
	EXPECT_EQ(Scripts.Calls[0].Int, 7);
	EXPECT_EQ(Scripts.Calls[1].Float, 2.5f);
	EXPECT_EQ(Scripts.Calls[2].String, "text");
	EXPECT_TRUE(Scripts.Calls[3].Bool);
	EXPECT_EQ(Scripts.Calls[4].Argument, uint64_t(other.GetUUID()));
	// IntValue was set to 3 on this listener, but a type outside the known ones passes no value at
	// all.
	EXPECT_EQ(Scripts.Calls[5].Type, Kind::None);
	const std::string warning = "[UI] Button listener 'Lost' passes an entity that no longer exists; not called.";
	// The whole captured log is compared, so an extra message, for example about "NoRecipient",
	// would fail too.
	const std::vector<LogCapture::Message> expected(2, { spdlog::level::warn, warning });
	EXPECT_EQ(log.Messages(), expected);
}

TEST_F(UIPass, SliderDragSetsTheFractionAndReportsTheRangeValueOnce)
{
	Entity slider = UI.Element("Slider", Canvas);
	auto& component = slider.AddComponent<UISliderComponent>();
	// The pointer at x 250 is (250 - 100) / 200 = 0.75 along the slider. Value keeps that
	// fraction, while the script receives it scaled to the range, 0.75 x 10 = 7.5.
	component.MaxValue = 10.0f;
	slider.AddComponent<UIImageComponent>();
	UIScene::Place(slider, { 100, 0, 200, 20 });
	UI.Hit(slider, { 100, 0, 200, 20 });

	Pointer.Frame(*UI.Owner, { 250, 10 }, true);
	Pointer.Frame(*UI.Owner, { 250, 300 }, true); // off the widget, still dragging
	EXPECT_EQ(slider.GetComponent<UISliderComponent>().Value, 0.75f);
	// The second frame moved only downwards, so the fraction stayed at 0.75 and no second change
	// was reported.
	ASSERT_EQ(Scripts.Calls.size(), 1u);
	EXPECT_EQ(Scripts.Calls[0].Method, "OnSliderChanged");
	EXPECT_EQ(Scripts.Calls[0].Float, 7.5f);
	Pointer.Frame(*UI.Owner, { 250, 300 }, false);
	EXPECT_EQ(UI.Owner->UI.DraggedSlider, 0u);
}

TEST_F(UIPass, ScrollbarDragCentresTheHandleOnThePointer)
{
	Entity bar = UI.Element("Scrollbar", Canvas);
	bar.AddComponent<UIScrollbarComponent>();
	bar.AddComponent<UIImageComponent>();
	UIScene::Place(bar, { 0, 0, 100, 10 });
	UI.Hit(bar, { 0, 0, 100, 10 });
	Pointer.Frame(*UI.Owner, { 60, 5 }, true);
	// The handle takes a fifth of the bar, 20 of 100, which leaves 80 to travel. Centred on x 60
	// its left edge is at 50, and 50 / 80 = 0.625.
	EXPECT_NEAR(bar.GetComponent<UIScrollbarComponent>().Value, 0.625f, 1e-6f);
	ASSERT_EQ(Scripts.Calls.size(), 1u);
	EXPECT_NEAR(Scripts.Calls[0].Float, 0.625f, 1e-6f);
}

TEST_F(UIPass, ScrollViewSyncsItsScrollbarAndTheWheelMovesTheContentWithinBounds)
{
	Entity view = UI.Element("View", Canvas);
	Entity content = UI.Element("Content", view);
	Entity bar = UI.Element("Bar", Canvas);
	auto& scroll = view.AddComponent<UIScrollRectComponent>();
	scroll.Content = content.GetUUID();
	scroll.VerticalScrollbar = bar.GetUUID();
	bar.AddComponent<UIScrollbarComponent>().Vertical = true;
	view.AddComponent<UIImageComponent>();
	UIScene::Place(view, { 0, 100, 200, 100 });
	// The content is 300 high in a view of 100, so a third of it shows and it can scroll by 200.
	UIScene::Place(content, { 0, 100, 200, 300 });
	UI.Hit(view, { 0, 100, 200, 100 });

	// The pointer is far from the view, so this frame only brings the scrollbar in line with the
	// content.
	Pointer.Frame(*UI.Owner, { 1000, 1000 }, false);
	EXPECT_NEAR(bar.GetComponent<UIScrollbarComponent>().Size, 1.0f / 3.0f, 1e-6f);
	EXPECT_EQ(bar.GetComponent<UIScrollbarComponent>().Value, 1.0f) << "content top at the view top";
	UIScene::Place(content, { 0, -100, 200, 300 });
	Pointer.Frame(*UI.Owner, { 1000, 1000 }, false);
	EXPECT_EQ(bar.GetComponent<UIScrollbarComponent>().Value, 0.0f) << "content top 200 above";

	// One wheel step down (delta -1) moves the content up by the sensitivity; past the end it clamps.
	UIScene::Place(content, { 0, 100, 200, 300 });
	// One wheel unit moves 20. The first step moves freely. The second asks for 1000, but the
	// content is already 50 of its 200 above the view top, so only 150 are left. The third goes
	// back 5 x 20 = 100 from the far end, within the 200 available.
	const struct { float Delta; float ContentTop; float Moved; } steps[] = { { -1.0f, 100.0f, -20.0f }, { -50.0f, 50.0f, -150.0f }, { 5.0f, -100.0f, 100.0f } };
	for (const auto& step : steps)
	{
		auto& rect = content.GetComponent<RectTransformComponent>();
		rect.RectPosition.y = step.ContentTop;
		// AnchoredPosition carries over from one step to the next, so each step is judged by its
		// difference from here. RectPosition is what says where the content currently stands, and
		// it is set anew each time.
		const float start = rect.AnchoredPosition.y;
		UI.Owner->UI.Pointer.Wheel = step.Delta;
		Pointer.Frame(*UI.Owner, { 50, 150 }, false);
		EXPECT_NEAR(content.GetComponent<RectTransformComponent>().AnchoredPosition.y - start, step.Moved, 1e-4f) << step.Delta;
		// The pass uses up the wheel; a value left over would scroll again in the next frame.
		EXPECT_EQ(UI.Owner->UI.Pointer.Wheel, 0.0f);
	}
}

TEST_F(UIPass, EveryPressMovesTheFocus)
{
	Entity a = UI.Element("A", Canvas);
	a.AddComponent<UIInputFieldComponent>().Text = "abc";
	Entity b = UI.Element("B", Canvas);
	b.AddComponent<UIInputFieldComponent>();
	UI.Hit(a, { 0, 0, 100, 30 });
	UI.Hit(b, { 0, 50, 100, 30 });

	Pointer.Click(*UI.Owner, { 10, 10 });
	EXPECT_EQ(UI.Owner->UI.FocusedInputField, uint64_t(a.GetUUID()));
	EXPECT_TRUE(a.GetComponent<UIInputFieldComponent>().IsFocused);
	EXPECT_EQ(a.GetComponent<UIInputFieldComponent>().CaretPosition, 3) << "the caret goes to the end";
	Pointer.Click(*UI.Owner, { 10, 60 });
	EXPECT_FALSE(a.GetComponent<UIInputFieldComponent>().IsFocused);
	EXPECT_TRUE(b.GetComponent<UIInputFieldComponent>().IsFocused);
	// This press hits no target at all, and that too has to take the focus from the field.
	Pointer.Click(*UI.Owner, { 500, 500 });
	EXPECT_EQ(UI.Owner->UI.FocusedInputField, 0u);
	EXPECT_FALSE(b.GetComponent<UIInputFieldComponent>().IsFocused);
}

TEST_F(UIPass, DependentElementsFollowTheirWidgets)
{
	Entity toggle = UI.Element("Toggle", Canvas);
	Entity mark = UI.Element("Mark", toggle);
	mark.AddComponent<UIImageComponent>();
	auto& toggleComponent = toggle.AddComponent<UIToggleComponent>();
	toggleComponent.Checkmark = mark.GetUUID();
	toggle.AddComponent<UIImageComponent>();
	UI.Hit(toggle, { 0, 0, 50, 50 });

	// The password field gets no pointer target: its shown text is refreshed by the pass even
	// though nothing touches it.
	Entity field = UI.Element("Password", Canvas);
	auto& input = field.AddComponent<UIInputFieldComponent>();
	// Two two-byte characters around one plain letter make 2 + 1 + 2 = 5 bytes, hence the five
	// stars expected below.
	input.Text = "\xC3\xA9t\xC3\xA9";
	input.IsPassword = true;

	Pointer.Click(*UI.Owner, { 10, 10 });
	// The toggle starts on, so a single click turns it off, and its checkmark image is disabled in
	// the same pass.
	EXPECT_FALSE(toggle.GetComponent<UIToggleComponent>().IsOn);
	EXPECT_FALSE(mark.GetComponent<UIImageComponent>().Enabled);
	ASSERT_EQ(Scripts.Calls.size(), 1u);
	EXPECT_EQ(Scripts.Calls[0].Method, "OnToggle");
	EXPECT_FALSE(Scripts.Calls[0].Bool);
	EXPECT_EQ(field.GetComponent<UITextComponent>().Text, "*****") << "one star per byte";
	EXPECT_TRUE(IsUIInteractive(*UI.Owner, toggle.GetHandle()));
	EXPECT_FALSE(IsUIInteractive(*UI.Owner, mark.GetHandle()));
}

TEST_F(UIPass, ScriptsThatDestroyTheTargetMidClickEndTheClickSafely)
{
	Entity button = Button("Button", { "Destroy", "Second" }, { 0, 0, 100, 100 });
	// A toggle on the same entity would add an "OnToggle" call if the click went on after the
	// entity was destroyed.
	button.AddComponent<UIToggleComponent>();
	// The recorder stores a call before running this hook, so "Destroy" is in the list, and the
	// button disappears while the scene is still working through its listeners.
	Scripts.OnCall = [&](const UIScriptRecorder::Call& call) {
		if (call.Method == "Destroy")
			UI.Owner->DestroyEntity(button);
	};
	Pointer.Click(*UI.Owner, { 10, 10 });
	EXPECT_EQ(Scripts.Methods(), std::vector<std::string>({ "Destroy" }));
}

namespace {
	// Typing handed to the scene as the runtime does, in one frame's order: a text's characters
	// (UTF-8 decoded) and keys.
	struct Typed
	{
		// Within one step the characters are queued before the key; a key that must come first
		// needs a step of its own.
		std::u32string Characters;
		TextEditKey Key = TextEditKey::None;
	};

	struct TextEntry : UIPass
	{
		Entity Field = UI.Element("Field", Canvas);
		UIInputFieldComponent& Input() { return Field.GetComponent<UIInputFieldComponent>(); }

		TextEntry()
		{
			Field.AddComponent<UIInputFieldComponent>();
			// The focus is set directly, so the field needs no pointer target and no click before
			// it can take typing.
			UI.Owner->SetFocusedInputField(Field.GetUUID());
		}

		// Queues every step and then runs a single UI pass, so all edits happen in one frame. The
		// button stays up throughout: a press would move the focus off the field before the typing
		// could reach it.
		void Frame(const std::vector<Typed>& steps)
		{
			for (const Typed& step : steps)
			{
				for (char32_t c : step.Characters)
					UI.Owner->UI.Typing.push_back({ c, TextEditKey::None });
				if (step.Key != TextEditKey::None)
					UI.Owner->UI.Typing.push_back({ 0, step.Key });
			}
			Pointer.Frame(*UI.Owner, { -1, -1 }, false);
		}

		// The recorded calls as "Method:text".
		std::vector<std::string> Reports() const
		{
			// The string argument is appended for every kind of call, so a call without one shows
			// up as its method name and a bare colon.
			std::vector<std::string> reports;
			for (const UIScriptRecorder::Call& call : Scripts.Calls)
				reports.push_back(call.Method + ":" + call.String);
			return reports;
		}
	};
	using K = TextEditKey;
}

// "héllo", Backspace, Enter: one change report per edit with the field's text, then the submit.
TEST_F(TextEntry, TypingReportsEachChangeAndEnterSubmits)
{
	Frame({ { U"h\u00E9llo" }, { U"", K::Backspace }, { U"", K::Submit } });
	EXPECT_EQ(Reports(), (std::vector<std::string>{ "OnInputChanged:h", "OnInputChanged:h\xC3\xA9", "OnInputChanged:h\xC3\xA9l",
		"OnInputChanged:h\xC3\xA9ll", "OnInputChanged:h\xC3\xA9llo", "OnInputChanged:h\xC3\xA9ll", "OnInputSubmit:h\xC3\xA9ll" }));
	for (const UIScriptRecorder::Call& call : Scripts.Calls)
		EXPECT_EQ(call.Type, Kind::String);
	EXPECT_EQ(Input().Text, "h\xC3\xA9ll");
	EXPECT_EQ(Field.GetComponent<UITextComponent>().Text, "h\xC3\xA9ll") << "shown in the same frame";
	// Carets count bytes, not characters: h is 1, the accented letter 2 and the two l are 1 each,
	// which makes 5.
	EXPECT_EQ(Input().CaretPosition, 5);
	EXPECT_TRUE(UI.Owner->UI.Typing.empty());
}

// The caret moves a whole character at a time, so no edit splits a UTF-8 sequence.
TEST_F(TextEntry, TheCaretMovesAndDeletesWholeCharacters)
{
	struct Case
	{
		const char* Name;
		std::vector<Typed> Steps;
		std::string Text;
		int32_t Caret;
	};
	// In the first case the text is 1 + 3 + 1 bytes long; Left goes from 5 to 4, then over the
	// three-byte character to 1, and the x typed there leaves the caret at 2. Its expected text is
	// split into two literals because a hex escape would otherwise swallow the b that follows.
	const Case cases[] = {
		{ "insert after Left", { { U"a\u20ACb" }, { U"", K::Left }, { U"", K::Left }, { U"x" } }, "ax\xE2\x82\xAC" "b", 2 },
		{ "Backspace a three-byte one", { { U"a\u20ACb" }, { U"", K::Left }, { U"", K::Backspace } }, "ab", 1 },
		{ "Delete at Home", { { U"\u00E9z" }, { U"", K::Home }, { U"", K::Delete } }, "z", 0 },
		{ "Right past the last", { { U"\U0001F600q" }, { U"", K::Home }, { U"", K::Right }, { U"", K::Right }, { U"", K::Right }, { U"!" } }, "\xF0\x9F\x98\x80q!", 6 },
		{ "Backspace and Delete at the ends", { { U"ab" }, { U"", K::Delete }, { U"", K::Home }, { U"", K::Backspace }, { U"", K::End } }, "ab", 2 },
		{ "controls and surrogates are not typed", { { U"a\tb\u007F\u0085" }, { std::u32string(1, char32_t(0xD800)) } }, "ab", 2 },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.Name);
		Input().Text.clear();
		// The field is shared by all cases, and emptying the text alone would leave the caret and
		// the anchor at the offsets of the case before.
		Input().CaretPosition = Input().SelectionAnchor = 0;
		Frame(c.Steps);
		EXPECT_EQ(Input().Text, c.Text);
		EXPECT_EQ(Input().CaretPosition, c.Caret);
		EXPECT_EQ(Input().SelectionAnchor, c.Caret);
	}
	// A caret a script left inside a character, or past the end, is taken from that character's start.
	Input().Text = "\xC3\xA9";
	Input().CaretPosition = 1;
	Frame({ { U"x" } });
	EXPECT_EQ(Input().Text, "x\xC3\xA9");
	// The text is three bytes long here, so the caret counts as standing at its end, and Backspace
	// removes the whole two-byte character.
	Input().CaretPosition = 99;
	Frame({ { U"", K::Backspace } });
	EXPECT_EQ(Input().Text, "x");
}

TEST_F(TextEntry, TheLimitCountsCharactersAndOnlyTheFocusedEnabledFieldTakesTyping)
{
	Input().CharacterLimit = 3;
	Frame({ { U"\u00E9\u00E9\u00E9\u00E9" } });
	EXPECT_EQ(Input().Text, "\xC3\xA9\xC3\xA9\xC3\xA9") << "three characters, six bytes";
	EXPECT_EQ(Scripts.Calls.size(), 3u) << "a character over the limit changes nothing";
	Frame({ { U"", K::Left }, { U"", K::Home } });
	EXPECT_EQ(Scripts.Calls.size(), 3u) << "moving the caret reports nothing";

	Input().CharacterLimit = 0;
	Input().Enabled = false;
	Frame({ { U"x" } });
	EXPECT_EQ(Input().Text, "\xC3\xA9\xC3\xA9\xC3\xA9");
	EXPECT_TRUE(UI.Owner->UI.Typing.empty()) << "typing that reaches no field is dropped";
	// Enabled is restored first, so the missing focus alone can be what keeps the next x out. A
	// UUID of 0 stands for no focused field.
	Input().Enabled = true;
	UI.Owner->SetFocusedInputField(UUID(0));
	Frame({ { U"x" } });
	EXPECT_EQ(Input().Text, "\xC3\xA9\xC3\xA9\xC3\xA9");
}

// A change method that moves the focus away sends the rest of the frame's typing nowhere.
TEST_F(TextEntry, AMethodThatTakesTheFocusStopsTheTyping)
{
	// The hook runs while the report for "a" is being made, with "b" and "c" still to come from
	// the same frame.
	Scripts.OnCall = [&](const UIScriptRecorder::Call&) { UI.Owner->SetFocusedInputField(UUID(0)); };
	Frame({ { U"abc" } });
	EXPECT_EQ(Input().Text, "a");
	EXPECT_EQ(Reports(), std::vector<std::string>{ "OnInputChanged:a" });
}
