/*
 * Describes the UI as plain data: canvases, rectangles, images and texts, controls and layout.
 * Settings and values worked out at run time share a struct, the latter marked as runtime. A
 * control names the entities that show it by id and the script method that hears of a change by a
 * string. The structs check nothing themselves, so ranges and references are up to the code that
 * uses them.
 */
#pragma once

#include "Asset/Asset.h"
#include "Core/Ref.h"
#include "Core/UUID.h"
#include "Content/Font.h"
#include "Renderer/Texture.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Zelvane {

// UI coordinates are canvas units, origin top-left, y down. Entity references are UUIDs (0 = none).

struct CanvasComponent
{
	bool Enabled = true;
	int32_t RenderMode = 0; // 0 overlay, 1 camera, 2 world
	int32_t SortOrder = 0;
	int32_t ScaleMode = 1;  // 0 constant; other values scale with the view
	glm::vec2 ReferenceResolution = glm::vec2(1920.0f, 1080.0f);
	float MatchWidthOrHeight = 0.5f;
	float ScaleFactor = 1.0f;
	float PlaneDistance = 100.0f;
};

struct RectTransformComponent
{
	glm::vec2 AnchorMin = glm::vec2(0.5f);
	glm::vec2 AnchorMax = glm::vec2(0.5f);
	glm::vec2 Pivot = glm::vec2(0.5f);
	glm::vec2 AnchoredPosition = glm::vec2(0.0f);
	glm::vec2 SizeDelta = glm::vec2(100.0f);
	float Rotation = 0.0f; // degrees about the pivot
	bool Visible = true;
	glm::vec2 RectPosition = glm::vec2(0.0f); // runtime
	glm::vec2 RectSize = glm::vec2(100.0f);   // runtime
	// In pixels, unlike the canvas units of RectPosition and RectSize, so the two can't be mixed
	// without converting.
	glm::vec4 ScreenRect = glm::vec4(0.0f);   // runtime: x, y, width, height in view pixels
};

struct UIImageComponent
{
	bool RaycastTarget = true;
	glm::vec4 Color = glm::vec4(1.0f);
	AssetHandle Texture = 0;
	Ref<Texture2D> TextureRef; // runtime
	int32_t Type = 0;          // 0 simple, 1 sliced, 2 filled
	glm::vec4 Border = glm::vec4(0.0f); // left, bottom, right, top
	float FillAmount = 1.0f;
	int32_t FillMethod = 0;
	int32_t FillOrigin = 0;
	bool FillClockwise = true;
	bool Enabled = true;
	// White leaves a colour unchanged when multiplied with it.
	glm::vec4 StateTint = glm::vec4(1.0f); // runtime
};

struct UITextComponent
{
	bool Enabled = true;
	bool RaycastTarget = true;
	AssetHandle Font = 0;
	// The namespace is needed because the member Font above hides the type of that name inside
	// this struct.
	Ref<Zelvane::Font> FontRef; // runtime
	std::string Text = "New Text";
	glm::vec4 Color = glm::vec4(1.0f);
	float Scaling = 36.0f;
	// 4 is row 1, column 1, the centre; 6 would be row 2, column 0, the bottom left.
	int32_t Anchor = 4; // row * 3 + column
	float MaxWidth = 1000.0f;
	float MaxHeight = 0.0f;
	float Kerning = 0.0f;
	float ExtraLineSpacing = 0.0f;
	bool RichText = true;
	bool BestFit = false;
	float MinSize = 10.0f;
	float MaxSize = 40.0f;
	bool TruncateToRect = false;
};

struct UIInteractableComponent
{
	bool Enabled = true;
	bool Interactable = true;
	glm::vec4 NormalColor = glm::vec4(1.0f);
	glm::vec4 HighlightedColor = glm::vec4(0.96f, 0.96f, 0.96f, 1.0f);
	glm::vec4 PressedColor = glm::vec4(0.78f, 0.78f, 0.78f, 1.0f);
	glm::vec4 DisabledColor = glm::vec4(0.78f, 0.78f, 0.78f, 0.5f);
	// The values follow the order of the four colours above.
	int32_t State = 0; // runtime: 0 normal, 1 highlighted, 2 pressed, 3 disabled
	bool IsHovered = false; // runtime
	bool IsPressed = false; // runtime
};

// ArgType tells which value field goes with the call: 2 goes with FloatValue, 5 with EntityValue.
struct UIButtonListener
{
	UUID Target = 0; // 0 = the button's own entity
	std::string Method;
	int32_t ArgType = 0; // 0 none, 1 Int, 2 Float, 3 String, 4 Bool, 5 Entity
	int32_t IntValue = 0;
	float FloatValue = 0.0f;
	std::string StringValue;
	bool BoolValue = false;
	UUID EntityValue = 0;
};

struct UIButtonComponent
{
	bool Enabled = true;
	std::vector<UIButtonListener> OnClick;
};

struct UIToggleComponent
{
	bool Enabled = true;
	bool IsOn = true;
	UUID Checkmark = 0;
	// Plain text that the compiler can't check against the scripts, so a renamed script method
	// must be changed here too.
	std::string OnValueChangedMethod = "OnToggle";
};

struct UISliderComponent
{
	bool Enabled = true;
	// Not in the units of MinValue and MaxValue: with 10 and 20, a value of 0.5 is the middle of
	// the track.
	float Value = 0.5f; // fraction 0..1 of the track
	float MinValue = 0.0f;
	float MaxValue = 1.0f;
	bool Vertical = false;
	UUID FillRect = 0;
	UUID HandleRect = 0;
	std::string OnValueChangedMethod = "OnSliderChanged";
};

struct UIScrollbarComponent
{
	bool Enabled = true;
	float Value = 0.0f;
	float Size = 0.2f;
	bool Vertical = false;
	UUID HandleRect = 0;
	std::string OnValueChangedMethod = "OnScrollbarChanged";
	// -1 lies outside 0 to 1, so a first comparison with a Value in that range finds a difference.
	float LastValue = -1.0f; // runtime; negative = never synchronised
};

struct UIDropdownComponent
{
	bool Enabled = true;
	std::vector<std::string> Options;
	// Starts at 0 while Options starts empty, so check it against the list's size before using it
	// as an index.
	int32_t Value = 0;
	UUID Label = 0;
	UUID OptionsRoot = 0;
	std::string OnValueChangedMethod = "OnDropdownChanged";
	bool Expanded = false;                  // runtime
	std::vector<UUID> ItemEntities;         // runtime
	// Holds its own strings, so an edit to Options doesn't reach it by itself.
	std::vector<std::string> BuiltOptions;  // runtime
};

struct UIInputFieldComponent
{
	bool Enabled = true;
	std::string Text;
	std::string Placeholder = "Enter text...";
	int32_t CharacterLimit = 0;
	bool IsPassword = false;
	std::string OnValueChangedMethod = "OnInputChanged";
	std::string OnSubmitMethod = "OnInputSubmit";
	bool IsFocused = false;      // runtime
	// Nothing here ties the caret or the anchor to the length of Text, so code that shortens Text
	// must bring both back into range.
	int32_t CaretPosition = 0;   // runtime
	int32_t SelectionAnchor = 0; // runtime
};

struct UILayoutGroupComponent
{
	bool Enabled = true;
	int32_t Type = 1; // 0 horizontal, 1 vertical, 2 grid
	// Declared left, right, top, bottom, while the mask's Padding vector runs left, bottom, right,
	// top; carry values over by name, not by position.
	float PaddingLeft = 0.0f;
	float PaddingRight = 0.0f;
	float PaddingTop = 0.0f;
	float PaddingBottom = 0.0f;
	float Spacing = 0.0f;
	int32_t ChildAlignment = 0;
	bool ControlChildWidth = true;
	bool ControlChildHeight = true;
	bool ChildForceExpandWidth = false;
	bool ChildForceExpandHeight = false;
	glm::vec2 CellSize = glm::vec2(100.0f);
	float SpacingY = 0.0f;
	int32_t GridColumns = 0;
};

struct UILayoutElementComponent
{
	bool Enabled = true;
	bool IgnoreLayout = false;
	// This and the five sizes below start at -1, which no real size can be, so an explicit 0 stays
	// distinct from the default.
	float MinWidth = -1.0f;
	float MinHeight = -1.0f;
	float PreferredWidth = -1.0f;
	float PreferredHeight = -1.0f;
	float FlexibleWidth = -1.0f;
	float FlexibleHeight = -1.0f;
};

struct UIContentSizeFitterComponent
{
	bool Enabled = true;
	int32_t HorizontalFit = 0; // 0 unconstrained, 1 minimum, 2 preferred
	// Takes the same values as HorizontalFit.
	int32_t VerticalFit = 0;
};

struct UIRectMask2DComponent
{
	bool Enabled = true;
	glm::vec4 Padding = glm::vec4(0.0f); // left, bottom, right, top
};

struct UIScrollRectComponent
{
	bool Enabled = true;
	// An id and not a pointer: it can outlast the entity it names, so look it up before each use.
	UUID Content = 0;
	bool Horizontal = false;
	bool Vertical = true;
	float ScrollSensitivity = 20.0f;
	UUID HorizontalScrollbar = 0;
	UUID VerticalScrollbar = 0;
};

// Writes a string-table entry into the UITextComponent of the same entity every frame.
struct LocalizedTextComponent
{
	// While this is on, text that other code puts in the UITextComponent lasts only until the next
	// write; change Table or Key instead.
	bool Enabled = true;
	AssetHandle Table = 0;
	std::string Key;
};

}
