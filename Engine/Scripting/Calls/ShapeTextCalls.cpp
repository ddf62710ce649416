// The circle, line-renderer and text calls: plain stores into the components.
#include "Core/Profiling.h"
#include "Scene/Components/RenderComponents.h"
#include "Scripting/Calls/ScriptCallSupport.h"

namespace Zelvane::ScriptCalls {

// CircleComponent

void CircleComponent_GetColor(uint64_t entityID, glm::vec4* out) { ZV_PROFILE_FUNC(); *out = ReadScriptField(entityID, &CircleComponent::Color); }
// 0 without the component, which a script can't tell from a stored fade of 0. The other number
// getters here behave the same way.
float CircleComponent_GetFade(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField(entityID, &CircleComponent::Fade); }
float CircleComponent_GetThickness(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField(entityID, &CircleComponent::Thickness); }
// The color is read before the component is looked up, as an argument of the call, so the pointer
// must lead to four floats even when the entity has no circle.
void CircleComponent_SetColor(uint64_t entityID, const glm::vec4* color) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &CircleComponent::Color, ReadScriptVector(color)); }
// Stored as given, without clamping; the thickness is too.
void CircleComponent_SetFade(uint64_t entityID, float fade) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &CircleComponent::Fade, fade); }
void CircleComponent_SetThickness(uint64_t entityID, float thickness) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &CircleComponent::Thickness, thickness); }

// LineRendererComponent

int32_t LineRendererComponent_GetPositionCount(uint64_t entityID)
{
	const LineRendererComponent* line = GetScriptComponent<LineRendererComponent>(entityID);
	// 0 means either an empty line or no component.
	return line ? int32_t(line->Positions.size()) : 0;
}

// Zeros for an index outside the list.
void LineRendererComponent_GetPosition(uint64_t entityID, int32_t index, glm::vec3* out)
{
	const LineRendererComponent* line = GetScriptComponent<LineRendererComponent>(entityID);
	// The component is tested first because the later terms dereference it, and the sign before
	// the cast because size_t has no negative values. With four points, indexes 0 to 3 are inside.
	const bool inside = line && index >= 0 && size_t(index) < line->Positions.size();
	*out = inside ? line->Positions[size_t(index)] : glm::vec3(0.0f);
}

// Replaces a point; the list never grows here.
void LineRendererComponent_SetPosition(uint64_t entityID, int32_t index, const glm::vec3* position)
{
	LineRendererComponent* line = GetScriptComponent<LineRendererComponent>(entityID);
	// The same range as in the getter. An index equal to the size is ignored, so a point can't be
	// appended this way; SetPositions changes the length. The vector is read only after the test
	// has passed.
	if (line && index >= 0 && size_t(index) < line->Positions.size())
		line->Positions[size_t(index)] = ReadScriptVector(position);
}

// A count below 1 empties the line; the points are not read then.
void LineRendererComponent_SetPositions(uint64_t entityID, const glm::vec3* points, int32_t count)
{
	// The whole list is replaced, whatever its length was: three points given to a line of five
	// leave three.
	if (LineRendererComponent* line = GetScriptComponent<LineRendererComponent>(entityID))
	{
		// The sign is tested before points + count is formed, so a script may pass a null pointer
		// along with a count of 0. The points are copied, and the script's buffer is not needed
		// after the call.
		if (count > 0)
			line->Positions.assign(points, points + count);
		else
			line->Positions.clear();
	}
}

// Both widths travel in one vector: x is the start and y the end. SetWidths must keep the same
// order.
void LineRendererComponent_GetWidths(uint64_t entityID, glm::vec2* out)
{
	const LineRendererComponent* line = GetScriptComponent<LineRendererComponent>(entityID);
	*out = line ? glm::vec2(line->StartWidth, line->EndWidth) : glm::vec2(0.0f);
}

void LineRendererComponent_SetWidths(uint64_t entityID, const glm::vec2* widths)
{
	// The component is looked up once and both widths are stored through the same pointer, so they
	// change together or not at all.
	if (LineRendererComponent* line = GetScriptComponent<LineRendererComponent>(entityID))
	{
		line->StartWidth = widths->x;
		line->EndWidth = widths->y;
	}
}

// All four channels are zero without the component, alpha included.
void LineRendererComponent_GetStartColor(uint64_t entityID, glm::vec4* out) { *out = ReadScriptField(entityID, &LineRendererComponent::StartColor); }
void LineRendererComponent_SetStartColor(uint64_t entityID, const glm::vec4* color) { WriteScriptField(entityID, &LineRendererComponent::StartColor, ReadScriptVector(color)); }
void LineRendererComponent_GetEndColor(uint64_t entityID, glm::vec4* out) { *out = ReadScriptField(entityID, &LineRendererComponent::EndColor); }
void LineRendererComponent_SetEndColor(uint64_t entityID, const glm::vec4* color) { WriteScriptField(entityID, &LineRendererComponent::EndColor, ReadScriptVector(color)); }
// false without the component, as for the other flags in this file.
bool LineRendererComponent_GetLoop(uint64_t entityID) { return ReadScriptField(entityID, &LineRendererComponent::Loop); }
void LineRendererComponent_SetLoop(uint64_t entityID, bool loop) { WriteScriptField(entityID, &LineRendererComponent::Loop, loop); }
bool LineRendererComponent_GetUseWorldSpace(uint64_t entityID) { return ReadScriptField(entityID, &LineRendererComponent::UseWorldSpace); }
// Changes the flag alone. The stored points keep their numbers and are not converted between
// spaces here.
void LineRendererComponent_SetUseWorldSpace(uint64_t entityID, bool world) { WriteScriptField(entityID, &LineRendererComponent::UseWorldSpace, world); }

// TextComponent

void TextComponent_GetColor(uint64_t entityID, glm::vec4* out) { ZV_PROFILE_FUNC(); *out = ReadScriptField(entityID, &TextComponent::Color); }

Coral::String TextComponent_GetText(uint64_t entityID)
{
	ZV_PROFILE_FUNC();
	const TextComponent* text = GetScriptComponent<TextComponent>(entityID);
	// The view refers to the component's own characters, so the host string has to be made from it
	// before the text can change. Without the component the result is an empty string, the same as
	// for an empty text.
	return ToHostString(text ? std::string_view(text->Text) : std::string_view());
}

float TextComponent_GetScaling(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField(entityID, &TextComponent::Scaling); }
float TextComponent_GetKerning(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField(entityID, &TextComponent::Kerning); }
bool TextComponent_GetRichText(uint64_t entityID) { return ReadScriptField(entityID, &TextComponent::RichText); }
void TextComponent_SetRichText(uint64_t entityID, bool rich) { WriteScriptField(entityID, &TextComponent::RichText, rich); }
// A missing component reads as 0, not as the default that a new TextComponent would have.
float TextComponent_GetMaxWidth(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField(entityID, &TextComponent::MaxWidth); }
float TextComponent_GetExtraLineSpacing(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField(entityID, &TextComponent::ExtraLineSpacing); }
// Without the component this gives 0, which is also a valid anchor, so the result doesn't show
// whether the entity has a text.
int32_t TextComponent_GetTextAnchor(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField(entityID, &TextComponent::Anchor); }
void TextComponent_SetColor(uint64_t entityID, const glm::vec4* color) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &TextComponent::Color, ReadScriptVector(color)); }

void TextComponent_SetText(uint64_t entityID, const Coral::String& value)
{
	ZV_PROFILE_FUNC();
	// The conversion to UTF-8 sits inside the test, so an entity without a text costs no string.
	// The component keeps its own copy and does not depend on the script's string afterwards.
	if (TextComponent* text = GetScriptComponent<TextComponent>(entityID))
		text->Text = ToNativeString(value);
}

void TextComponent_SetScaling(uint64_t entityID, float scaling) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &TextComponent::Scaling, scaling); }
void TextComponent_SetKerning(uint64_t entityID, float kerning) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &TextComponent::Kerning, kerning); }
// The number is stored unchecked, and no layout is worked out in this call.
void TextComponent_SetMaxWidth(uint64_t entityID, float width) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &TextComponent::MaxWidth, width); }
void TextComponent_SetExtraLineSpacing(uint64_t entityID, float spacing) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &TextComponent::ExtraLineSpacing, spacing); }
// Stored without a range test (TextAnchor is 0..8).
void TextComponent_SetTextAnchor(uint64_t entityID, int32_t anchor) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &TextComponent::Anchor, anchor); }

ZELVANE_CHECK_SCRIPT_CALLS_CircleComponent();
ZELVANE_CHECK_SCRIPT_CALLS_LineRendererComponent();
ZELVANE_CHECK_SCRIPT_CALLS_TextComponent();

}
