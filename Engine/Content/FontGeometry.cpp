/*
 * Reads a font from memory through FreeType into outlines, metrics and kerning, all scaled from
 * font units to em. FontGeometry::Load walks the requested code points; FreeType hands each
 * outline to the callbacks here, which append segments to the glyph's shape, and the look-up
 * tables are filled as glyphs join the list. WrapBox and UpdateQuad serve the later atlas stage:
 * the first sizes a box, the second needs its final place.
 */
#include "Content/FontGeometry.h"

#include "Core/Log.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Zelvane {

namespace {
	// One FreeType library for the process, made on first use and freed once at exit. Faces are
	// released where they are opened, so nothing outlives it.
	FT_Library FreeType()
	{
		struct Library
		{
			FT_Library Handle = nullptr;
			Library()
			{
				if (FT_Init_FreeType(&Handle) != 0)
				{
					ZV_CORE_ERROR("FreeType could not be initialised");
					Handle = nullptr;
				}
			}
			~Library()
			{
				if (Handle)
					FT_Done_FreeType(Handle);
			}
		};
		// A failed start is kept as well: later calls get null without another attempt, and Load
		// then returns false.
		static Library library;
		return library.Handle;
	}

	// Passed through FreeType as the user pointer. The callbacks receive only where a segment
	// ends, so Position remembers where the next one starts.
	struct OutlineReader
	{
		Msdf::Shape* Shape = nullptr;
		glm::dvec2 Position = glm::dvec2(0.0);
		double Scale = 1.0; // em per font unit

		glm::dvec2 Point(const FT_Vector* v) const { return glm::dvec2(double(v->x), double(v->y)) * Scale; }
		std::vector<Msdf::EdgeSegment>& Edges() { return Shape->Contours.back().Edges; }
	};

	OutlineReader& Reader(void* user) { return *static_cast<OutlineReader*>(user); }

	int MoveTo(const FT_Vector* to, void* user)
	{
		OutlineReader& reader = Reader(user);
		// A contour left without segments is dropped rather than kept empty.
		if (reader.Shape->Contours.empty() || !reader.Edges().empty())
			reader.Shape->Contours.emplace_back();
		reader.Position = reader.Point(to);
		return 0;
	}

	int LineTo(const FT_Vector* to, void* user)
	{
		OutlineReader& reader = Reader(user);
		const glm::dvec2 end = reader.Point(to);
		// Equal font units scale to equal doubles, so the exact comparison finds every zero-length
		// line, such as a closing line whose contour is already back at its start.
		if (end != reader.Position)
		{
			reader.Edges().push_back(Msdf::EdgeSegment::Line(reader.Position, end));
			reader.Position = end;
		}
		return 0;
	}

	int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
	{
		OutlineReader& reader = Reader(user);
		const glm::dvec2 end = reader.Point(to);
		// A quadratic that ends where it starts runs out and back along one line and encloses
		// nothing.
		if (end != reader.Position)
		{
			reader.Edges().push_back(Msdf::EdgeSegment::Quadratic(reader.Position, reader.Point(control), end));
			reader.Position = end;
		}
		return 0;
	}

	int CubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
	{
		OutlineReader& reader = Reader(user);
		const glm::dvec2 end = reader.Point(to);
		if (end != reader.Position)
		{
			reader.Edges().push_back(Msdf::EdgeSegment::Cubic(reader.Position, reader.Point(control1), reader.Point(control2), end));
			reader.Position = end;
		}
		return 0;
	}

	bool ReadOutline(FT_Outline& outline, double scale, Msdf::Shape& shape)
	{
		FT_Outline_Funcs funcs = {};
		funcs.move_to = MoveTo;
		funcs.line_to = LineTo;
		funcs.conic_to = ConicTo;
		funcs.cubic_to = CubicTo;
		OutlineReader reader;
		reader.Shape = &shape;
		reader.Scale = scale;
		if (FT_Outline_Decompose(&outline, &funcs, &reader) != 0)
			return false;
		// MoveTo reuses an empty contour only when another one follows, so an empty last one is
		// removed here.
		if (!shape.Contours.empty() && shape.Contours.back().Edges.empty())
			shape.Contours.pop_back();
		return true;
	}
}

void GlyphGeometry::WrapBox(double scale, double range)
{
	Box = GlyphBox();
	Box.Scale = scale;
	Box.Range = range;
	// A glyph without outline, such as a space, keeps a box of zero size and so gets no atlas
	// room.
	if (ShapeBounds.Empty())
		return;
	// Half the range on every side; with a miter limit of 1 no corner reaches past that border.
	const double l = ShapeBounds.L - 0.5 * range, b = ShapeBounds.B - 0.5 * range;
	const double r = ShapeBounds.R + 0.5 * range, t = ShapeBounds.T + 0.5 * range;
	const double w = scale * (r - l), h = scale * (t - b);
	// The quad runs between the centres of the outer texels, half a texel in on each side, hence
	// the extra one. A span of 0.54 em at 40 texels per em is 21.6 texels, which rounds up to 22
	// and makes 23.
	Box.Width = int(std::ceil(w)) + 1;
	Box.Height = int(std::ceil(h)) + 1;
	// Centres the outline in the rounded box: of 23 texels for a span of 21.6, 0.7 are left over
	// on each side.
	Box.Translate = glm::dvec2(-l + 0.5 * (Box.Width - w) / scale, -b + 0.5 * (Box.Height - h) / scale);
}

void GlyphGeometry::UpdateQuad()
{
	double l, b, r, t;
	GetQuadPlaneBounds(l, b, r, t);
	Quad.PlaneL = float(l), Quad.PlaneB = float(b), Quad.PlaneR = float(r), Quad.PlaneT = float(t);
	GetQuadAtlasBounds(l, b, r, t);
	Quad.AtlasL = float(l), Quad.AtlasB = float(b), Quad.AtlasR = float(r), Quad.AtlasT = float(t);
}

FontGeometry::FontGeometry()
{
	// 0 is a valid list index, so an unfilled table would send missing code points to the first
	// glyph.
	std::fill(std::begin(m_Latin), std::end(m_Latin), NoGlyph);
}

uint32_t FontGeometry::FindOtherGlyph(uint32_t codepoint) const
{
	const auto found = m_ByCodepoint.find(codepoint);
	return found == m_ByCodepoint.end() ? NoGlyph : found->second;
}

bool FontGeometry::Load(std::vector<GlyphGeometry>& glyphs, const uint8_t* bytes, size_t size, const std::vector<uint32_t>& codepoints)
{
	// Set before the loop, because GetGlyph already looks into the list while it grows. The
	// pointer is kept after the load, so the caller's list must outlive its use here.
	m_Glyphs = &glyphs;
	glyphs.clear();
	std::fill(std::begin(m_Latin), std::end(m_Latin), NoGlyph);
	m_ByCodepoint.clear();
	m_Kerning.clear();
	m_KernedAdvances.clear();
	m_GlyphCount = 0;
	m_Metrics = FontMetrics();

	FT_Library library = FreeType();
	FT_Face face = nullptr;
	// FreeType reads from the caller's bytes without copying them; they must stay in place until
	// FT_Done_Face.
	if (!library || !bytes || FT_New_Memory_Face(library, bytes, FT_Long(size), 0, &face) != 0)
		return false;
	if (face->units_per_EM == 0 || !FT_IS_SCALABLE(face))
	{
		FT_Done_Face(face);
		return false;
	}

	// With 1000 units per em, an ascender of 800 becomes 0.8.
	const double emScale = 1.0 / face->units_per_EM;
	m_Metrics.EmSize = 1.0;
	m_Metrics.AscenderY = face->ascender * emScale;
	m_Metrics.DescenderY = face->descender * emScale;
	m_Metrics.LineHeight = face->height * emScale;
	m_Metrics.UnderlineY = face->underline_position * emScale;
	m_Metrics.UnderlineThickness = face->underline_thickness * emScale;

	for (uint32_t codepoint : codepoints)
	{
		const FT_UInt index = FT_Get_Char_Index(face, codepoint);
		// Index 0 is FreeType's answer for a code point the font lacks. The second test drops
		// repeated code points, so each gets one list entry.
		if (index == 0 || GetGlyph(codepoint))
			continue;
		// Unscaled loading keeps the advance and the points in font units, which is what emScale
		// expects.
		if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
			continue;
		GlyphGeometry glyph;
		glyph.Codepoint = codepoint;
		glyph.Index = index;
		glyph.Advance = face->glyph->advance.x * emScale;
		if (!ReadOutline(face->glyph->outline, emScale, glyph.Shape))
			continue;
		glyph.Shape.Normalize();
		glyph.ShapeBounds = glyph.Shape.GetBounds();
		glyph.Shape.OrientOutsideNegative();
		// The index is the list's size before the push below, so these steps must stay in this
		// order.
		if (codepoint < LatinCount)
			m_Latin[codepoint] = uint32_t(glyphs.size());
		else
			m_ByCodepoint.emplace(codepoint, uint32_t(glyphs.size()));
		glyphs.push_back(std::move(glyph));
	}

	if (FT_HAS_KERNING(face))
	{
		const size_t count = glyphs.size();
		m_Kerning.assign(count * count, 0.0f);
		bool any = false;
		for (size_t first = 0; first < count; first++)
			for (size_t second = 0; second < count; second++)
			{
				FT_Vector pair = {};
				if (FT_Get_Kerning(face, glyphs[first].Index, glyphs[second].Index, FT_KERNING_UNSCALED, &pair) == 0 && pair.x != 0)
				{
					// The row length is the local count, since m_GlyphCount is still 0 here.
					m_Kerning[first * count + second] = float(pair.x * emScale);
					any = true;
				}
			}
		// An empty table makes GetKerningAt return 0 without a memory read per pair.
		if (!any)
			m_Kerning.clear();
	}
	FT_Done_Face(face);

	// Has to precede the loop below, where GetKerningAt uses it as the row length.
	m_GlyphCount = glyphs.size();
	// The extra column holds the advance with nothing after it. With 3 glyphs a row has 4 values:
	// row 1 starts at 4, and NoGlyph as the second glyph reads entry 7.
	m_KernedAdvances.resize(m_GlyphCount * (m_GlyphCount + 1));
	for (uint32_t first = 0; first < m_GlyphCount; first++)
	{
		float* row = m_KernedAdvances.data() + first * (m_GlyphCount + 1);
		for (uint32_t second = 0; second < m_GlyphCount; second++)
			row[second] = float(glyphs[first].Advance + double(GetKerningAt(first, second)));
		row[m_GlyphCount] = float(glyphs[first].Advance);
	}
	return true;
}

}
