#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <string>

namespace Zelvane {

// Where the transform of a text block sits: column = value % 3 (left, centre, right),
// row = value / 3 (top, middle, bottom).
enum class TextAnchor : uint32_t
{
	TopLeft = 0,
	TopCenter = 1,
	TopRight = 2,
	MiddleLeft = 3,
	MiddleCenter = 4,
	MiddleRight = 5,
	BottomLeft = 6,
	BottomCenter = 7,
	BottomRight = 8,
};

struct TextParams
{
	glm::vec4 Color = glm::vec4(1.0f); // its alpha also scales every tag colour
	float FontSize = 1.0f;             // descender to ascender, in world units
	uint32_t Anchor = 0;               // TextAnchor
	float MaxWidth = 0.0f;             // 0 or less: no wrapping
	float MaxHeight = 0.0f;            // 0 or less: no limit
	float Kerning = 0.0f;              // added to every advance
	float LineSpacing = 0.0f;          // added between lines
	bool RichText = false;
};

// One styled glyph of a text.
struct TextGlyph
{
	uint32_t Codepoint = 0;
	float Size = 0.0f;
	glm::vec4 Color = glm::vec4(1.0f);
	bool Bold = false;
	bool Italic = false;
	float QuadWidth = -1.0f; // -1 for a real glyph; 0 or more for an inline quad that advances QuadWidth x Size
};

enum class RichTextTagKind : uint32_t
{
	None = 0, // a plain character
	Bold = 1,
	Italic = 2,
	Size = 3,
	Color = 4,
	Material = 5,
	Quad = 6,
};

// One token of the markup: a tag, or a plain character.
struct RichTextTag
{
	RichTextTagKind Kind = RichTextTagKind::None;
	bool IsClosing = false;
	bool Matched = false;
	std::string Value;
	uint32_t Codepoint = 0;
	uint64_t Start = 0; // code-point indices; End is one past the last
	uint64_t End = 0;
};

}
