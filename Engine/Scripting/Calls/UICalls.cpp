// The UI canvas, rectangle, layout, image and text calls: field accessors, each with the value a
// component-less entity reads.
#include "Asset/AssetManager.h"
#include "Content/RenderTextureAsset.h"
#include "Scene/Components/UIComponents.h"
#include "Renderer/Texture.h"
#include "Scripting/Calls/ScriptCallSupport.h"

namespace Zelvane::ScriptCalls {

// CanvasComponent

int32_t CanvasComponent_GetRenderMode(uint64_t entityID) { return ReadScriptField(entityID, &CanvasComponent::RenderMode); }
// The one-line calls in these sections hand a pointer to a component field to two shared helpers,
// one for reading and one for writing. A new field needs such a pair, with both calls naming the
// same field. A third argument on a read is the value returned for an entity without the
// component; it is spelled out where a particular value matters. Modes cross as plain integers,
// and no range check is made here.
void CanvasComponent_SetRenderMode(uint64_t entityID, int32_t value) { WriteScriptField(entityID, &CanvasComponent::RenderMode, value); }
// Sort order is a signed integer, so negative orders can be passed as well as positive ones.
int32_t CanvasComponent_GetSortOrder(uint64_t entityID) { return ReadScriptField(entityID, &CanvasComponent::SortOrder); }
void CanvasComponent_SetSortOrder(uint64_t entityID, int32_t value) { WriteScriptField(entityID, &CanvasComponent::SortOrder, value); }
int32_t CanvasComponent_GetScaleMode(uint64_t entityID) { return ReadScriptField(entityID, &CanvasComponent::ScaleMode); }
void CanvasComponent_SetScaleMode(uint64_t entityID, int32_t value) { WriteScriptField(entityID, &CanvasComponent::ScaleMode, value); }
// Vectors go back through an out pointer, not as a return value. The caller must supply storage,
// because out is written whether or not the component exists.
void CanvasComponent_GetReferenceResolution(uint64_t entityID, glm::vec2* out) { *out = ReadScriptField(entityID, &CanvasComponent::ReferenceResolution, glm::vec2(0.0f)); }
// Setters take vectors by pointer too, and ReadScriptVector turns that pointer into the value that
// is written.
void CanvasComponent_SetReferenceResolution(uint64_t entityID, const glm::vec2* value) { WriteScriptField(entityID, &CanvasComponent::ReferenceResolution, ReadScriptVector(value)); }
// Passed on without being limited to a range, as is the value in the setter below.
float CanvasComponent_GetMatchWidthOrHeight(uint64_t entityID) { return ReadScriptField(entityID, &CanvasComponent::MatchWidthOrHeight); }
void CanvasComponent_SetMatchWidthOrHeight(uint64_t entityID, float value) { WriteScriptField(entityID, &CanvasComponent::MatchWidthOrHeight, value); }
// Reads 1 without a canvas, the neutral value for a factor: a script that multiplies a size of 200
// by it still gets 200, where 0 would wipe the size out.
float CanvasComponent_GetScaleFactor(uint64_t entityID) { return ReadScriptField(entityID, &CanvasComponent::ScaleFactor, 1.0f); }
void CanvasComponent_SetScaleFactor(uint64_t entityID, float value) { WriteScriptField(entityID, &CanvasComponent::ScaleFactor, value); }
float CanvasComponent_GetPlaneDistance(uint64_t entityID) { return ReadScriptField(entityID, &CanvasComponent::PlaneDistance); }
// The distance is handed on without a lower limit, so a negative one is not turned away here.
void CanvasComponent_SetPlaneDistance(uint64_t entityID, float value) { WriteScriptField(entityID, &CanvasComponent::PlaneDistance, value); }

// RectTransformComponent

void RectTransformComponent_GetAnchorMin(uint64_t entityID, glm::vec2* out) { *out = ReadScriptField(entityID, &RectTransformComponent::AnchorMin, glm::vec2(0.5f)); }
// The two anchor corners are set by separate calls and nothing here keeps the minimum below the
// maximum. A script moving both passes through a state in which just one has changed.
void RectTransformComponent_SetAnchorMin(uint64_t entityID, const glm::vec2* value) { WriteScriptField(entityID, &RectTransformComponent::AnchorMin, ReadScriptVector(value)); }
// Both corners fall back to (0.5, 0.5), so an entity without the component reads as anchored to a
// single point in the middle, with no stretch between the corners.
void RectTransformComponent_GetAnchorMax(uint64_t entityID, glm::vec2* out) { *out = ReadScriptField(entityID, &RectTransformComponent::AnchorMax, glm::vec2(0.5f)); }
void RectTransformComponent_SetAnchorMax(uint64_t entityID, const glm::vec2* value) { WriteScriptField(entityID, &RectTransformComponent::AnchorMax, ReadScriptVector(value)); }
// The fallback is the centre, matching the fallback of the anchors.
void RectTransformComponent_GetPivot(uint64_t entityID, glm::vec2* out) { *out = ReadScriptField(entityID, &RectTransformComponent::Pivot, glm::vec2(0.5f)); }
void RectTransformComponent_SetPivot(uint64_t entityID, const glm::vec2* value) { WriteScriptField(entityID, &RectTransformComponent::Pivot, ReadScriptVector(value)); }
// Position and size delta fall back to zero, unlike the anchors and the pivot, because here zero
// means no offset and no extra size.
void RectTransformComponent_GetAnchoredPosition(uint64_t entityID, glm::vec2* out) { *out = ReadScriptField(entityID, &RectTransformComponent::AnchoredPosition, glm::vec2(0.0f)); }
void RectTransformComponent_SetAnchoredPosition(uint64_t entityID, const glm::vec2* value) { WriteScriptField(entityID, &RectTransformComponent::AnchoredPosition, ReadScriptVector(value)); }
void RectTransformComponent_GetSizeDelta(uint64_t entityID, glm::vec2* out) { *out = ReadScriptField(entityID, &RectTransformComponent::SizeDelta, glm::vec2(0.0f)); }
// Changes the input to the layout and not its result. A script that needs the final size has to
// read GetRectSize after the next layout, since the two values are separate fields.
void RectTransformComponent_SetSizeDelta(uint64_t entityID, const glm::vec2* value) { WriteScriptField(entityID, &RectTransformComponent::SizeDelta, ReadScriptVector(value)); }
float RectTransformComponent_GetRotation(uint64_t entityID) { return ReadScriptField(entityID, &RectTransformComponent::Rotation); }
// One angle, not a vector: the rectangle has a single rotation value, stored without wrapping it
// into a full turn.
void RectTransformComponent_SetRotation(uint64_t entityID, float value) { WriteScriptField(entityID, &RectTransformComponent::Rotation, value); }
bool RectTransformComponent_GetVisible(uint64_t entityID) { return ReadScriptField(entityID, &RectTransformComponent::Visible); }
// Visibility is a field of the rectangle, separate from the Enabled field that UIImageComponent
// has for itself.
void RectTransformComponent_SetVisible(uint64_t entityID, bool value) { WriteScriptField(entityID, &RectTransformComponent::Visible, value); }
// The size of the last layout: a setter shows here once the UI has been drawn again.
void RectTransformComponent_GetRectSize(uint64_t entityID, glm::vec2* out) { *out = ReadScriptField(entityID, &RectTransformComponent::RectSize, glm::vec2(0.0f)); }

// UIContentSizeFitterComponent

int32_t UIContentSizeFitterComponent_GetHorizontalFit(uint64_t entityID) { return ReadScriptField(entityID, &UIContentSizeFitterComponent::HorizontalFit); }
// The fit is chosen per axis, so changing the horizontal mode leaves the vertical one as it was.
// Both modes cross as integers without a range check here.
void UIContentSizeFitterComponent_SetHorizontalFit(uint64_t entityID, int32_t value) { WriteScriptField(entityID, &UIContentSizeFitterComponent::HorizontalFit, value); }
int32_t UIContentSizeFitterComponent_GetVerticalFit(uint64_t entityID) { return ReadScriptField(entityID, &UIContentSizeFitterComponent::VerticalFit); }
void UIContentSizeFitterComponent_SetVerticalFit(uint64_t entityID, int32_t value) { WriteScriptField(entityID, &UIContentSizeFitterComponent::VerticalFit, value); }

// UILayoutElementComponent: -1 means unset, and setters store it like any value.

bool UILayoutElementComponent_GetIgnoreLayout(uint64_t entityID) { return ReadScriptField(entityID, &UILayoutElementComponent::IgnoreLayout); }
// Kept apart from the sizes below: switching it on does not reset them, so they are still in place
// when it is switched off again.
void UILayoutElementComponent_SetIgnoreLayout(uint64_t entityID, bool value) { WriteScriptField(entityID, &UILayoutElementComponent::IgnoreLayout, value); }
// Without the component the sizes read -1, the same as an unset one. A fallback of 0 would look
// like a real width of nothing.
float UILayoutElementComponent_GetMinWidth(uint64_t entityID) { return ReadScriptField(entityID, &UILayoutElementComponent::MinWidth, -1.0f); }
// To take a minimum back, a script passes -1. The value is not checked against the preferred
// width, so a minimum of 200 beside a preferred 100 is written as it stands.
void UILayoutElementComponent_SetMinWidth(uint64_t entityID, float value) { WriteScriptField(entityID, &UILayoutElementComponent::MinWidth, value); }
float UILayoutElementComponent_GetMinHeight(uint64_t entityID) { return ReadScriptField(entityID, &UILayoutElementComponent::MinHeight, -1.0f); }
void UILayoutElementComponent_SetMinHeight(uint64_t entityID, float value) { WriteScriptField(entityID, &UILayoutElementComponent::MinHeight, value); }
// Minimum, preferred and flexible sizes are six independent fields, three per axis. Setting one
// leaves the others unset or as they were.
float UILayoutElementComponent_GetPreferredWidth(uint64_t entityID) { return ReadScriptField(entityID, &UILayoutElementComponent::PreferredWidth, -1.0f); }
void UILayoutElementComponent_SetPreferredWidth(uint64_t entityID, float value) { WriteScriptField(entityID, &UILayoutElementComponent::PreferredWidth, value); }
float UILayoutElementComponent_GetPreferredHeight(uint64_t entityID) { return ReadScriptField(entityID, &UILayoutElementComponent::PreferredHeight, -1.0f); }
void UILayoutElementComponent_SetPreferredHeight(uint64_t entityID, float value) { WriteScriptField(entityID, &UILayoutElementComponent::PreferredHeight, value); }
// The same -1 applies to the flexible sizes, where 0 is a value a script may set on purpose and so
// has to stay distinguishable from unset.
float UILayoutElementComponent_GetFlexibleWidth(uint64_t entityID) { return ReadScriptField(entityID, &UILayoutElementComponent::FlexibleWidth, -1.0f); }
void UILayoutElementComponent_SetFlexibleWidth(uint64_t entityID, float value) { WriteScriptField(entityID, &UILayoutElementComponent::FlexibleWidth, value); }
float UILayoutElementComponent_GetFlexibleHeight(uint64_t entityID) { return ReadScriptField(entityID, &UILayoutElementComponent::FlexibleHeight, -1.0f); }
void UILayoutElementComponent_SetFlexibleHeight(uint64_t entityID, float value) { WriteScriptField(entityID, &UILayoutElementComponent::FlexibleHeight, value); }

// UILayoutGroupComponent

int32_t UILayoutGroupComponent_GetLayoutType(uint64_t entityID) { return ReadScriptField(entityID, &UILayoutGroupComponent::Type); }
// The scripts' name for this is LayoutType, while the field is called Type. Spacing, padding and
// cell size are not reset when it changes.
void UILayoutGroupComponent_SetLayoutType(uint64_t entityID, int32_t value) { WriteScriptField(entityID, &UILayoutGroupComponent::Type, value); }
float UILayoutGroupComponent_GetPaddingLeft(uint64_t entityID) { return ReadScriptField(entityID, &UILayoutGroupComponent::PaddingLeft); }
// The four paddings are separate fields, each with its own call, unlike UIRectMask2DComponent,
// which keeps its four in one indexed value.
void UILayoutGroupComponent_SetPaddingLeft(uint64_t entityID, float value) { WriteScriptField(entityID, &UILayoutGroupComponent::PaddingLeft, value); }
float UILayoutGroupComponent_GetPaddingRight(uint64_t entityID) { return ReadScriptField(entityID, &UILayoutGroupComponent::PaddingRight); }
void UILayoutGroupComponent_SetPaddingRight(uint64_t entityID, float value) { WriteScriptField(entityID, &UILayoutGroupComponent::PaddingRight, value); }
float UILayoutGroupComponent_GetPaddingTop(uint64_t entityID) { return ReadScriptField(entityID, &UILayoutGroupComponent::PaddingTop); }
void UILayoutGroupComponent_SetPaddingTop(uint64_t entityID, float value) { WriteScriptField(entityID, &UILayoutGroupComponent::PaddingTop, value); }
float UILayoutGroupComponent_GetPaddingBottom(uint64_t entityID) { return ReadScriptField(entityID, &UILayoutGroupComponent::PaddingBottom); }
void UILayoutGroupComponent_SetPaddingBottom(uint64_t entityID, float value) { WriteScriptField(entityID, &UILayoutGroupComponent::PaddingBottom, value); }
float UILayoutGroupComponent_GetSpacing(uint64_t entityID) { return ReadScriptField(entityID, &UILayoutGroupComponent::Spacing); }
// Spacing and SpacingY are two fields, and this call does not touch SpacingY. A script that wants
// equal gaps both ways has to set both.
void UILayoutGroupComponent_SetSpacing(uint64_t entityID, float value) { WriteScriptField(entityID, &UILayoutGroupComponent::Spacing, value); }
int32_t UILayoutGroupComponent_GetChildAlignment(uint64_t entityID) { return ReadScriptField(entityID, &UILayoutGroupComponent::ChildAlignment); }
// The alignment crosses as an integer and is handed on without a range check here.
void UILayoutGroupComponent_SetChildAlignment(uint64_t entityID, int32_t value) { WriteScriptField(entityID, &UILayoutGroupComponent::ChildAlignment, value); }
bool UILayoutGroupComponent_GetControlChildWidth(uint64_t entityID) { return ReadScriptField(entityID, &UILayoutGroupComponent::ControlChildWidth); }
// Controlling a child's size and forcing it to expand are separate flags, and each of them exists
// once per axis. That makes four independent switches, and none of these calls changes a second
// one along with its own.
void UILayoutGroupComponent_SetControlChildWidth(uint64_t entityID, bool value) { WriteScriptField(entityID, &UILayoutGroupComponent::ControlChildWidth, value); }
bool UILayoutGroupComponent_GetControlChildHeight(uint64_t entityID) { return ReadScriptField(entityID, &UILayoutGroupComponent::ControlChildHeight); }
void UILayoutGroupComponent_SetControlChildHeight(uint64_t entityID, bool value) { WriteScriptField(entityID, &UILayoutGroupComponent::ControlChildHeight, value); }
bool UILayoutGroupComponent_GetChildForceExpandWidth(uint64_t entityID) { return ReadScriptField(entityID, &UILayoutGroupComponent::ChildForceExpandWidth); }
void UILayoutGroupComponent_SetChildForceExpandWidth(uint64_t entityID, bool value) { WriteScriptField(entityID, &UILayoutGroupComponent::ChildForceExpandWidth, value); }
bool UILayoutGroupComponent_GetChildForceExpandHeight(uint64_t entityID) { return ReadScriptField(entityID, &UILayoutGroupComponent::ChildForceExpandHeight); }
void UILayoutGroupComponent_SetChildForceExpandHeight(uint64_t entityID, bool value) { WriteScriptField(entityID, &UILayoutGroupComponent::ChildForceExpandHeight, value); }
void UILayoutGroupComponent_GetCellSize(uint64_t entityID, glm::vec2* out) { *out = ReadScriptField(entityID, &UILayoutGroupComponent::CellSize, glm::vec2(0.0f)); }
// The cell size is one vector, so a script that wants to change just the width has to read it
// first and pass the old height back.
void UILayoutGroupComponent_SetCellSize(uint64_t entityID, const glm::vec2* value) { WriteScriptField(entityID, &UILayoutGroupComponent::CellSize, ReadScriptVector(value)); }
float UILayoutGroupComponent_GetSpacingY(uint64_t entityID) { return ReadScriptField(entityID, &UILayoutGroupComponent::SpacingY); }
void UILayoutGroupComponent_SetSpacingY(uint64_t entityID, float value) { WriteScriptField(entityID, &UILayoutGroupComponent::SpacingY, value); }
int32_t UILayoutGroupComponent_GetGridColumns(uint64_t entityID) { return ReadScriptField(entityID, &UILayoutGroupComponent::GridColumns); }
// The column count is handed on as passed, with 0 and negative counts not turned away here.
void UILayoutGroupComponent_SetGridColumns(uint64_t entityID, int32_t value) { WriteScriptField(entityID, &UILayoutGroupComponent::GridColumns, value); }

// UIRectMask2DComponent: Padding is left, bottom, right, top.

namespace {
	// The side is an index into Padding and is not checked, so callers must stay within 0..3. The
	// calls below pass constants, which keeps the numbering in one place and out of the scripts.
	float GetMaskPadding(uint64_t entityID, int side)
	{
		const auto* mask = GetScriptComponent<UIRectMask2DComponent>(entityID);
		// Without a mask the padding reads 0, which is also what a mask with no inset on that side
		// gives.
		return mask ? mask->Padding[side] : 0.0f;
	}

	void SetMaskPadding(uint64_t entityID, int side, float value)
	{
		// Without a mask the value is dropped; the component is not added.
		if (auto* mask = GetScriptComponent<UIRectMask2DComponent>(entityID))
			mask->Padding[side] = value;
	}
}

float UIRectMask2DComponent_GetPaddingLeft(uint64_t entityID) { return GetMaskPadding(entityID, 0); }
void UIRectMask2DComponent_SetPaddingLeft(uint64_t entityID, float value) { SetMaskPadding(entityID, 0, value); }
// Bottom is 1 and top is 3. Swapping them would still compile and would inset the wrong edge, so
// both calls of a side have to use the same number.
float UIRectMask2DComponent_GetPaddingBottom(uint64_t entityID) { return GetMaskPadding(entityID, 1); }
void UIRectMask2DComponent_SetPaddingBottom(uint64_t entityID, float value) { SetMaskPadding(entityID, 1, value); }
float UIRectMask2DComponent_GetPaddingRight(uint64_t entityID) { return GetMaskPadding(entityID, 2); }
void UIRectMask2DComponent_SetPaddingRight(uint64_t entityID, float value) { SetMaskPadding(entityID, 2, value); }
float UIRectMask2DComponent_GetPaddingTop(uint64_t entityID) { return GetMaskPadding(entityID, 3); }
void UIRectMask2DComponent_SetPaddingTop(uint64_t entityID, float value) { SetMaskPadding(entityID, 3, value); }

// UIImageComponent

void UIImageComponent_GetColor(uint64_t entityID, glm::vec4* out) { *out = ReadScriptField(entityID, &UIImageComponent::Color, glm::vec4(1.0f)); }
// The whole colour is replaced, alpha included. To fade an image, a script reads the colour,
// changes the fourth component and writes it back. Without the component the colour reads as
// opaque white.
void UIImageComponent_SetColor(uint64_t entityID, const glm::vec4* value) { WriteScriptField(entityID, &UIImageComponent::Color, ReadScriptVector(value)); }
bool UIImageComponent_GetEnabled(uint64_t entityID) { return ReadScriptField(entityID, &UIImageComponent::Enabled); }
// Switches the image through its own flag, leaving its texture and handle in place.
void UIImageComponent_SetEnabled(uint64_t entityID, bool value) { WriteScriptField(entityID, &UIImageComponent::Enabled, value); }
float UIImageComponent_GetFillAmount(uint64_t entityID) { return ReadScriptField(entityID, &UIImageComponent::FillAmount); }
void UIImageComponent_SetFillAmount(uint64_t entityID, float value) { WriteScriptField(entityID, &UIImageComponent::FillAmount, value); }
// Stored as passed; drawing clamps it.
uint64_t UIImageComponent_GetTexture(uint64_t entityID) { return ReadScriptField(entityID, &UIImageComponent::Texture, AssetHandle(0)); }

// A handle already set and resolved keeps its texture; 0 clears both. A render texture shows its
// picture; a handle of another kind leaves the image without a texture.
void UIImageComponent_SetTexture(uint64_t entityID, uint64_t handle)
{
	UIImageComponent* image = GetScriptComponent<UIImageComponent>(entityID);
	// Skips the lookup when nothing would change, so a script may set the same texture every
	// frame. If handle 5 is set but has no texture yet, setting 5 again goes on and tries to
	// resolve it once more. Setting 0 over 0 returns too, although there is no texture to keep.
	if (!image || (AssetHandle(handle) == image->Texture && (image->TextureRef || handle == 0)))
		return;
	// The handle is stored even when it resolves to no texture, so GetTexture still returns what
	// the script set.
	image->Texture = AssetHandle(handle);
	// Both fields have to change together: the comparison above trusts that TextureRef belongs to
	// the handle in Texture. Writing Texture alone would keep the old picture for the new handle.
	image->TextureRef = RenderTextureAsset::ResolveTexture(AssetHandle(handle));
}

// UITextComponent

Coral::String UITextComponent_GetText(uint64_t entityID)
{
	const UITextComponent* text = GetScriptComponent<UITextComponent>(entityID);
	// The view points into the component's own string and is converted within this statement,
	// before the text can change. Both branches are views, which avoids copying the string first.
	// Without the component the script gets an empty text, the same as for a component whose text
	// is empty.
	return ToHostString(text ? std::string_view(text->Text) : std::string_view());
}

void UITextComponent_SetText(uint64_t entityID, const Coral::String& value)
{
	// The component keeps its own native copy, so the script's string is not needed after the
	// call. Without the component no conversion takes place.
	if (UITextComponent* text = GetScriptComponent<UITextComponent>(entityID))
		text->Text = ToNativeString(value);
}

// Opaque white without the component, the same fallback as the image colour.
void UITextComponent_GetColor(uint64_t entityID, glm::vec4* out) { *out = ReadScriptField(entityID, &UITextComponent::Color, glm::vec4(1.0f)); }
void UITextComponent_SetColor(uint64_t entityID, const glm::vec4* value) { WriteScriptField(entityID, &UITextComponent::Color, ReadScriptVector(value)); }
float UITextComponent_GetScaling(uint64_t entityID) { return ReadScriptField(entityID, &UITextComponent::Scaling); }
// The factor is handed on without a lower limit, 0 and negative values included.
void UITextComponent_SetScaling(uint64_t entityID, float value) { WriteScriptField(entityID, &UITextComponent::Scaling, value); }
int32_t UITextComponent_GetAnchor(uint64_t entityID) { return ReadScriptField(entityID, &UITextComponent::Anchor); }
// The anchor crosses as an integer and is not checked against a range here.
void UITextComponent_SetAnchor(uint64_t entityID, int32_t value) { WriteScriptField(entityID, &UITextComponent::Anchor, value); }
bool UITextComponent_GetRichText(uint64_t entityID) { return ReadScriptField(entityID, &UITextComponent::RichText); }
// Changes the flag alone. The text itself is not rewritten, so GetText returns the same string
// whichever way the flag is set.
void UITextComponent_SetRichText(uint64_t entityID, bool value) { WriteScriptField(entityID, &UITextComponent::RichText, value); }

// One line per component with calls above, in the order of the sections.
ZELVANE_CHECK_SCRIPT_CALLS_CanvasComponent();
ZELVANE_CHECK_SCRIPT_CALLS_RectTransformComponent();
ZELVANE_CHECK_SCRIPT_CALLS_UIContentSizeFitterComponent();
ZELVANE_CHECK_SCRIPT_CALLS_UILayoutElementComponent();
ZELVANE_CHECK_SCRIPT_CALLS_UILayoutGroupComponent();
ZELVANE_CHECK_SCRIPT_CALLS_UIRectMask2DComponent();
ZELVANE_CHECK_SCRIPT_CALLS_UIImageComponent();
ZELVANE_CHECK_SCRIPT_CALLS_UITextComponent();

}
