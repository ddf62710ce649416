#pragma once

// Glyph outlines, metrics and kerning of a font in em units (1 em = the font's units per em),
// and where each glyph sits in the font's distance-field atlas.
#include "Renderer/MSDF/MsdfShape.h"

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

class GlyphGeometry
{
public:
	uint32_t Codepoint = 0;
	uint32_t Index = 0; // the font's glyph index
	double Advance = 0.0;
	Msdf::Shape Shape;
	Msdf::Bounds ShapeBounds;
	GlyphBox Box;

	// Sizes Box for scale texels per em with range em of distance around the outline.
	void WrapBox(double scale, double range);
	// The quad in em around the origin (left, bottom, right, top); all 0 without a box.
	void GetQuadPlaneBounds(double& l, double& b, double& r, double& t) const;
	// The quad in atlas texels; all 0 without a box.
	void GetQuadAtlasBounds(double& l, double& b, double& r, double& t) const;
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
	FontGeometry() = default;
	explicit FontGeometry(const std::vector<GlyphGeometry>* glyphs) : m_Glyphs(glyphs) {}

	const FontMetrics& GetMetrics() const { return m_Metrics; }
	// Null when the font has no glyph for the code point.
	const GlyphGeometry* GetGlyph(uint32_t codepoint) const;
	// The kerning correction of the pair, 0 when the font has none.
	double GetKerning(const GlyphGeometry& first, const GlyphGeometry& second) const;

	// Fills the glyph list with the given code points that the font has (whitespace included),
	// in the order given, with their outlines, advances and the font's kerning between them.
	// False when the bytes are not a font FreeType can read; the geometry is then left empty.
	bool Load(std::vector<GlyphGeometry>& glyphs, const uint8_t* bytes, size_t size, const std::vector<uint32_t>& codepoints);

private:
	static uint64_t PairKey(uint32_t first, uint32_t second) { return (uint64_t(first) << 32) | second; }

	const std::vector<GlyphGeometry>* m_Glyphs = nullptr;
	FontMetrics m_Metrics;
	std::unordered_map<uint32_t, uint32_t> m_ByCodepoint; // code point -> list index
	std::unordered_map<uint64_t, double> m_Kerning;       // glyph index pair -> correction
};

}
