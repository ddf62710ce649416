/*
 * Turns a font file in memory into glyph outlines, advances, metrics and kerning in em units, and
 * works out the box and quad each glyph needs in an atlas. Load opens a FreeType face, and its
 * outline callbacks build the contours of each shape. WrapBox then sizes a glyph's box, and the
 * two quad methods read that box, so they give zeros until it has run. Lookups go through maps
 * that Load fills, which hold indices into the caller's glyph list.
 */
#include "Renderer/FontGeometry.h"

#include "Core/Log.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>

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
		// Initialised once, even with several threads arriving together. A failure is kept as a
		// null handle, so later calls do not try again.
		static Library library;
		return library.Handle;
	}

	// State handed through FreeType's user pointer from one callback to the next. Position is the
	// pen, already scaled to em.
	struct OutlineReader
	{
		Msdf::Shape* Shape = nullptr;
		glm::dvec2 Position = glm::dvec2(0.0);
		double Scale = 1.0; // em per font unit

		glm::dvec2 Point(const FT_Vector* v) const { return glm::dvec2(double(v->x), double(v->y)) * Scale; }
		// Needs a contour to exist, which holds because FreeType starts each contour with move_to.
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
		// Skips segments of no length. The exact comparison works because equal font coordinates
		// scale to equal doubles.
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
		// The shape may be partly filled on failure; Load then discards the glyph.
		if (FT_Outline_Decompose(&outline, &funcs, &reader) != 0)
			return false;
		// MoveTo reuses an empty contour only when another one follows, so a trailing empty one is
		// removed here.
		if (!shape.Contours.empty() && shape.Contours.back().Edges.empty())
			shape.Contours.pop_back();
		return true;
	}
}

// With scale 32, range 0.125 and a shape from 0 to 0.5 em across, w is 0.625 * 32 = 20, Width is
// 21 and Translate.x is 0.0625 + 0.5 / 32 = 0.078125.
void GlyphGeometry::WrapBox(double scale, double range)
{
	Box = GlyphBox();
	Box.Scale = scale;
	Box.Range = range;
	if (ShapeBounds.Empty())
		return;
	// Half the range on every side; with a miter limit of 1 no corner reaches past that border.
	const double l = ShapeBounds.L - 0.5 * range, b = ShapeBounds.B - 0.5 * range;
	const double r = ShapeBounds.R + 0.5 * range, t = ShapeBounds.T + 0.5 * range;
	const double w = scale * (r - l), h = scale * (t - b);
	// The extra texel leaves at least half a texel free on each side after centring, which the
	// quads' half-texel inset uses up without cutting into the border.
	Box.Width = int(std::ceil(w)) + 1;
	Box.Height = int(std::ceil(h)) + 1;
	Box.Translate = glm::dvec2(-l + 0.5 * (Box.Width - w) / scale, -b + 0.5 * (Box.Height - h) / scale);
}

void GlyphGeometry::GetQuadPlaneBounds(double& l, double& b, double& r, double& t) const
{
	if (Box.Width <= 0 || Box.Height <= 0)
	{
		l = b = r = t = 0.0;
		return;
	}
	// The quad runs between the centres of the outermost texels. In the WrapBox example it spans
	// -0.0625 to 0.5625 em, the shape plus half the range.
	const double texel = 1.0 / Box.Scale;
	l = -Box.Translate.x + 0.5 * texel;
	b = -Box.Translate.y + 0.5 * texel;
	r = -Box.Translate.x + (Box.Width - 0.5) * texel;
	t = -Box.Translate.y + (Box.Height - 0.5) * texel;
}

void GlyphGeometry::GetQuadAtlasBounds(double& l, double& b, double& r, double& t) const
{
	if (Box.Width <= 0 || Box.Height <= 0)
	{
		l = b = r = t = 0.0;
		return;
	}
	// Must use the same half-texel inset as the plane bounds, or the glyph is drawn stretched. A
	// box 21 wide at X 0 gives 0.5 to 20.5.
	l = Box.X + 0.5;
	b = Box.Y + 0.5;
	r = Box.X + Box.Width - 0.5;
	t = Box.Y + Box.Height - 0.5;
}

const GlyphGeometry* FontGeometry::GetGlyph(uint32_t codepoint) const
{
	const auto found = m_ByCodepoint.find(codepoint);
	// The pointer leads into the caller's list and is invalid once that list reallocates or is
	// cleared.
	return found == m_ByCodepoint.end() ? nullptr : &(*m_Glyphs)[found->second];
}

double FontGeometry::GetKerning(const GlyphGeometry& first, const GlyphGeometry& second) const
{
	// The key is ordered, so the pair (3, 7) and the pair (7, 3) are separate entries.
	const auto found = m_Kerning.find(PairKey(first.Index, second.Index));
	return found == m_Kerning.end() ? 0.0 : found->second;
}

bool FontGeometry::Load(std::vector<GlyphGeometry>& glyphs, const uint8_t* bytes, size_t size, const std::vector<uint32_t>& codepoints)
{
	m_Glyphs = &glyphs;
	glyphs.clear();
	m_ByCodepoint.clear();
	m_Kerning.clear();
	m_Metrics = FontMetrics();

	FT_Library library = FreeType();
	FT_Face face = nullptr;
	// FreeType does not copy the bytes, so they must stay valid until FT_Done_Face; after Load
	// returns the caller may free them.
	if (!library || !bytes || FT_New_Memory_Face(library, bytes, FT_Long(size), 0, &face) != 0)
		return false;
	// Rejects a zero em size, which would be divided by below, and faces without scalable
	// outlines.
	if (face->units_per_EM == 0 || !FT_IS_SCALABLE(face))
	{
		FT_Done_Face(face);
		return false;
	}

	// In a font of 2048 units per em, an ascender of 1536 becomes 0.75.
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
		// Index 0 means the font lacks the character. A repeated code point keeps its first entry.
		if (index == 0 || m_ByCodepoint.count(codepoint))
			continue;
		// FT_LOAD_NO_SCALE leaves coordinates and advances in font units, which emScale expects.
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
		// The size before push_back is the index the glyph is about to get, so this line must come
		// first.
		m_ByCodepoint.emplace(codepoint, uint32_t(glyphs.size()));
		glyphs.push_back(std::move(glyph));
	}

	if (FT_HAS_KERNING(face))
	{
		// Asks for every ordered pair, so 100 glyphs take 10,000 queries. Only nonzero values are
		// stored; GetKerning returns 0 for the rest.
		for (const GlyphGeometry& first : glyphs)
			for (const GlyphGeometry& second : glyphs)
			{
				FT_Vector kerning = {};
				if (FT_Get_Kerning(face, first.Index, second.Index, FT_KERNING_UNSCALED, &kerning) == 0 && kerning.x != 0)
					m_Kerning.emplace(PairKey(first.Index, second.Index), kerning.x * emScale);
			}
	}
	FT_Done_Face(face);
	return true;
}

}
