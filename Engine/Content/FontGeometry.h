#pragma once

// Glyph outlines, metrics and kerning of a font in em units (1 em = the font's units per em),
// and where each glyph sits in the font's distance-field atlas.
#include "Content/MSDF/MsdfShape.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Zelvane {

struct GlyphBox
{
	int X = 0, Y = 0;        // texel of the box's bottom-left corner in the atlas
	int Width = 0, Height = 0; // 0 for a glyph without outline, or one that did not fit
	double Scale = 0.0;        // texels per em
	double Range = 0.0;        // distance span in em
	glm::dvec2 Translate = glm::dvec2(0.0);
};

// Both quads of a glyph as floats (plane: em; atlas: texels), for the text renderer; all 0 without a box.
struct GlyphQuad
{
	float PlaneL = 0.0f, PlaneB = 0.0f, PlaneR = 0.0f, PlaneT = 0.0f;
	float AtlasL = 0.0f, AtlasB = 0.0f, AtlasR = 0.0f, AtlasT = 0.0f;
};

class GlyphGeometry
{
public:
	uint32_t Codepoint = 0;
	uint32_t Index = 0; // the font's glyph index
	double Advance = 0.0;
	Msdf::Shape Shape;
	Msdf::Bounds ShapeBounds;
	GlyphBox Box;
	GlyphQuad Quad;

	// Sizes Box for scale texels per em with range em of distance around the outline.
	void WrapBox(double scale, double range);
	// Refreshes Quad from Box once the box has its place.
	void UpdateQuad();
	// The quad in em around the origin (left, bottom, right, top); all 0 without a box.
	void GetQuadPlaneBounds(double& l, double& b, double& r, double& t) const
	{
		if (Box.Width <= 0 || Box.Height <= 0)
		{
			l = b = r = t = 0.0;
			return;
		}
		const double texel = 1.0 / Box.Scale;
		l = -Box.Translate.x + 0.5 * texel;
		b = -Box.Translate.y + 0.5 * texel;
		r = -Box.Translate.x + (Box.Width - 0.5) * texel;
		t = -Box.Translate.y + (Box.Height - 0.5) * texel;
	}
	// The quad in atlas texels; all 0 without a box.
	void GetQuadAtlasBounds(double& l, double& b, double& r, double& t) const
	{
		if (Box.Width <= 0 || Box.Height <= 0)
		{
			l = b = r = t = 0.0;
			return;
		}
		l = Box.X + 0.5;
		b = Box.Y + 0.5;
		r = Box.X + Box.Width - 0.5;
		t = Box.Y + Box.Height - 0.5;
	}
};

struct FontMetrics
{
	double EmSize = 1.0;
	double AscenderY = 0.0;
	double DescenderY = 0.0;
	double LineHeight = 0.0;
	double UnderlineY = 0.0;
	double UnderlineThickness = 0.0;
};

// Looks glyphs up by code point in a glyph list that it does not own.
class FontGeometry
{
public:
	FontGeometry();

	const FontMetrics& GetMetrics() const { return m_Metrics; }
	static constexpr uint32_t NoGlyph = ~0u;

	// The place of the code point's glyph in the list, NoGlyph when the font has none.
	uint32_t GetGlyphIndex(uint32_t codepoint) const { return codepoint < LatinCount ? m_Latin[codepoint] : FindOtherGlyph(codepoint); }
	const GlyphGeometry& GetGlyphAt(uint32_t index) const { return (*m_Glyphs)[index]; }
	// Null when the font has no glyph for the code point.
	const GlyphGeometry* GetGlyph(uint32_t codepoint) const
	{
		const uint32_t index = GetGlyphIndex(codepoint);
		return index == NoGlyph ? nullptr : &GetGlyphAt(index);
	}
	// The kerning correction of the pair by list indices, 0 when the font has none.
	float GetKerningAt(uint32_t first, uint32_t second) const
	{
		return m_Kerning.empty() ? 0.0f : m_Kerning[size_t(first) * m_GlyphCount + second];
	}
	// The advances with kerning by list indices, as a value that a loop keeps in registers.
	struct KernedAdvances
	{
		const float* Values = nullptr;
		size_t Count = 0; // glyphs; a row holds Count + 1 advances
		// The advance in em of the glyph at first followed by the glyph at second, its kerning
		// included, or followed by nothing when second is NoGlyph.
		float At(uint32_t first, uint32_t second) const { return Values[size_t(first) * (Count + 1) + (second < Count ? second : Count)]; }
	};
	KernedAdvances GetKernedAdvances() const { return { m_KernedAdvances.data(), m_GlyphCount }; }
	// The glyph list itself, for loops that keep it in a local; null before a load.
	const GlyphGeometry* GetGlyphList() const { return m_Glyphs ? m_Glyphs->data() : nullptr; }
	// The same for two glyphs of this geometry.
	double GetKerning(const GlyphGeometry& first, const GlyphGeometry& second) const
	{
		return GetKerningAt(uint32_t(&first - m_Glyphs->data()), uint32_t(&second - m_Glyphs->data()));
	}

	// Fills the glyph list with the given code points that the font has (whitespace included),
	// in the order given, with their outlines, advances and the font's kerning between them.
	// False when the bytes are not a font FreeType can read; the geometry is then left empty.
	bool Load(std::vector<GlyphGeometry>& glyphs, const uint8_t* bytes, size_t size, const std::vector<uint32_t>& codepoints);

private:
	// The map look-up of a code point past Latin-1, out of line so that loops over text keep their
	// registers.
	uint32_t FindOtherGlyph(uint32_t codepoint) const;

	// Text is mostly Latin-1: those code points are looked up in a table, the rest in a map.
	static constexpr uint32_t LatinCount = 256;
	const std::vector<GlyphGeometry>* m_Glyphs = nullptr;
	FontMetrics m_Metrics;
	uint32_t m_Latin[LatinCount];                           // code point -> list index
	std::unordered_map<uint32_t, uint32_t> m_ByCodepoint;   // the others
	// Glyph count x glyph count corrections by list index, empty when the font kerns nothing; the
	// character set is small enough for full tables.
	std::vector<float> m_Kerning;
	// Glyph count x (glyph count + 1): each glyph's advance with the kerning before every glyph,
	// then alone, summed in double and rounded once as the layout needs them; text reads one per
	// glyph.
	std::vector<float> m_KernedAdvances;
	size_t m_GlyphCount = 0; // kept apart from the list so that a look-up reads no size
};

}
