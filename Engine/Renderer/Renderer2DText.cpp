#include "Renderer/Renderer2D.h"
#include "Renderer/Renderer2DData.h"

#include "Core/Profiling.h"
#include "Renderer/Font.h"

#include <algorithm>
#include <limits>

namespace Zelvane {

namespace {
	constexpr float BoldWidening = 0.03f; // of the glyph size, added to a bold glyph's advance
	constexpr float ItalicShear = 0.2f;
	constexpr uint32_t TextIndexLimit = 120000;
	constexpr uint32_t BoldSlotOffset = 32;

	// What a glyph of the text resolves to: the list index of the font glyph drawn for it (its own
	// or '?'; NoGlyph for an inline quad or when neither exists), its advance, and the right edge of
	// its quad from the pen for wrapping (-infinity without a shown glyph, so that it never wraps).
	// An index, not a pointer: stores of it cannot alias the font's tables, which the loops then
	// read once.
	struct Placement
	{
		uint32_t Shown;
		float Advance;
		float Right;
	};
	constexpr float NoRight = -std::numeric_limits<float>::infinity();

	Placement Place(const TextGlyph& glyph, const FontGeometry& geometry, uint32_t shown, float advance, float scale)
	{
		if (shown == FontGeometry::NoGlyph)
			return { shown, advance, NoRight };
		return { shown, advance, geometry.GetGlyphAt(shown).Quad.PlaneR * glyph.Size * scale };
	}

	// Reused by every call on a thread, so that drawing and measuring allocate nothing once warm.
	thread_local std::vector<TextGlyph> t_Glyphs;
	thread_local std::vector<Placement> t_Placements;
	thread_local std::vector<Renderer2D::TextLine> t_Lines;
	thread_local std::vector<float> t_Baselines;

	bool IsNewline(const TextGlyph& glyph) { return glyph.Codepoint == U'\n' && glyph.QuadWidth < 0.0f; }

	// 1 / (ascender - descender); 0 for a font that cannot be laid out (no atlas, or broken metrics).
	float FontScale(const Font* font)
	{
		if (!font || !font->GetAtlasTexture())
			return 0.0f;
		const FontMetrics& metrics = font->GetMSDFData().Geometry.GetMetrics();
		const double height = metrics.AscenderY - metrics.DescenderY;
		return height > 0.0 ? float(1.0 / height) : 0.0f;
	}

	// The advance of a real glyph whose own font glyph is own (or null), shown as shown, followed
	// by a glyph whose font glyph is next (or null): kerning applies between own and next.
	float Advance(const TextGlyph& glyph, const GlyphGeometry* own, const GlyphGeometry* shown, const GlyphGeometry* next,
		const FontGeometry& geometry, float scale, const TextParams& params)
	{
		if (!shown)
			return 0.0f;
		double advance = shown->Advance;
		if (own && next)
			advance += geometry.GetKerning(*own, *next);
		return glyph.Size * scale * float(advance) + (glyph.Bold ? glyph.Size * BoldWidening : 0.0f) + params.Kerning;
	}

	// Looks every glyph up once, with its following glyph for the kerning.
	void Resolve(const std::vector<TextGlyph>& glyphs, const FontGeometry& geometry, float scale, const TextParams& params,
		std::vector<Placement>& placements)
	{
		const size_t count = glyphs.size();
		placements.resize(count);
		// Inputs in locals: the stores into placements could otherwise alias them and force a
		// reload per glyph.
		const TextGlyph* in = glyphs.data();
		Placement* out = placements.data();
		const float kerning = params.Kerning;
		const uint32_t question = geometry.GetGlyphIndex('?');
		// List indices, not glyph pointers: the kerning table is read by index.
		uint32_t own = count == 0 ? FontGeometry::NoGlyph : geometry.GetGlyphIndex(in[0].Codepoint);
		for (size_t i = 0; i < count; i++)
		{
			const TextGlyph& glyph = in[i];
			const uint32_t next = i + 1 < count ? geometry.GetGlyphIndex(in[i + 1].Codepoint) : FontGeometry::NoGlyph;
			if (glyph.QuadWidth >= 0.0f)
				out[i] = { FontGeometry::NoGlyph, glyph.QuadWidth * glyph.Size + kerning, NoRight };
			else if (own != FontGeometry::NoGlyph)
			{
				const double advance =
					geometry.GetGlyphAt(own).Advance + (next != FontGeometry::NoGlyph ? double(geometry.GetKerningAt(own, next)) : 0.0);
				out[i] = Place(glyph, geometry, own, glyph.Size * scale * float(advance) + (glyph.Bold ? glyph.Size * BoldWidening : 0.0f) + kerning, scale);
			}
			else
			{
				const GlyphGeometry* shown = question == FontGeometry::NoGlyph ? nullptr : &geometry.GetGlyphAt(question);
				out[i] = Place(glyph, geometry, question, Advance(glyph, nullptr, shown, nullptr, geometry, scale, params), scale);
			}
			own = next;
		}
	}

	void Layout(const std::vector<TextGlyph>& glyphs, const std::vector<Placement>& placements, float scale, const TextParams& params,
		std::vector<Renderer2D::TextLine>& lines)
	{
		lines.clear();
		const auto emit = [&](size_t start, size_t end, float width, float size) {
			lines.push_back({ start, end - start, width, size > 0.0f ? size : params.FontSize });
		};
		const TextGlyph* in = glyphs.data();
		const Placement* placed = placements.data();
		const size_t count = glyphs.size();
		const float maxWidth = params.MaxWidth > 0.0f ? params.MaxWidth : std::numeric_limits<float>::infinity();
		size_t start = 0;
		float width = 0.0f, size = 0.0f;
		bool hasSpace = false;
		size_t lastSpace = 0;
		float widthBeforeSpace = 0.0f;
		for (size_t i = 0; i < count;)
		{
			const TextGlyph& glyph = in[i];
			if (IsNewline(glyph))
			{
				emit(start, i, width, size);
				start = ++i;
				width = size = 0.0f;
				hasSpace = false;
				continue;
			}
			if (glyph.QuadWidth < 0.0f && glyph.Codepoint == U' ')
			{
				hasSpace = true;
				lastSpace = i;
				widthBeforeSpace = width;
			}
			else if (hasSpace && placed[i].Right + width > maxWidth)
			{
				// Break at the last space, which belongs to neither line; measure from after it again.
				emit(start, lastSpace, widthBeforeSpace, size);
				start = i = lastSpace + 1;
				width = size = 0.0f;
				hasSpace = false;
				continue;
			}
			size = std::max(size, glyph.Size);
			width += placed[i].Advance;
			i++;
		}
		emit(start, glyphs.size(), width, size);
	}
}

float Renderer2D::GetGlyphAdvance(const TextGlyph& glyph, const TextGlyph* next, const FontGeometry& geometry, float scale,
	const TextParams& params)
{
	if (glyph.QuadWidth >= 0.0f)
		return glyph.QuadWidth * glyph.Size + params.Kerning;
	const GlyphGeometry* own = geometry.GetGlyph(glyph.Codepoint);
	return Advance(glyph, own, own ? own : geometry.GetGlyph('?'), next ? geometry.GetGlyph(next->Codepoint) : nullptr, geometry,
		scale, params);
}

void Renderer2D::LayoutTextLines(const std::vector<TextGlyph>& glyphs, const FontGeometry& geometry, float scale,
	const TextParams& params, std::vector<TextLine>& lines)
{
	Resolve(glyphs, geometry, scale, params, t_Placements);
	Layout(glyphs, t_Placements, scale, params, lines);
}

float Renderer2D::AddFontTexture(const Ref<Texture2D>& atlas)
{
	Renderer2DData& data = GetData();
	for (uint32_t i = 0; i < data.FontAtlasSlotIndex; i++)
		if (data.FontAtlasSlots[i].Raw() == atlas.Raw() || *data.FontAtlasSlots[i] == *atlas)
			return float(i);
	if (data.FontAtlasSlotIndex >= MaxTextureSlots)
		NextBatch();
	const uint32_t slot = data.FontAtlasSlotIndex++;
	data.FontAtlasSlots[slot] = atlas;
	return float(slot);
}

void Renderer2D::DrawString(const std::string& text, const Ref<Font>& font, const glm::mat4& transform, const TextParams& params,
	int entityID)
{
	ZV_PROFILE_FUNC();
	const float scale = FontScale(font.Raw());
	if (text.empty() || scale == 0.0f)
		return;
	Renderer2DData& data = GetData();
	// The font holds its atlas for as long as the caller holds the font.
	const Ref<Texture2D>& atlas = font->GetAtlasTexture();
	const std::u32string& codepoints = DecodeUtf8(text);
	float slot = AddFontTexture(atlas);

	const FontGeometry& geometry = font->GetMSDFData().Geometry;
	const FontMetrics& metrics = geometry.GetMetrics();
	std::vector<TextGlyph>& glyphs = t_Glyphs;
	std::vector<Placement>& placements = t_Placements;
	std::vector<TextLine>& lines = t_Lines;
	BuildTextRuns(codepoints, params, glyphs);
	Resolve(glyphs, geometry, scale, params, placements);
	Layout(glyphs, placements, scale, params, lines);

	const float lineHeight = float(metrics.LineHeight);
	size_t kept = lines.size();
	if (params.MaxHeight > 0.0f)
	{
		float total = 0.0f;
		for (size_t k = 0; k < lines.size(); k++)
		{
			total += lines[k].Size * scale * lineHeight + (k > 0 ? params.LineSpacing : 0.0f);
			if (k > 0 && total > params.MaxHeight)
			{
				kept = k;
				break;
			}
		}
	}

	std::vector<float>& baselines = t_Baselines;
	baselines.resize(kept);
	baselines[0] = -(lines[0].Size * scale * float(metrics.AscenderY));
	for (size_t k = 1; k < kept; k++)
		baselines[k] = baselines[k - 1] - (lines[k].Size * scale * lineHeight + params.LineSpacing);
	const uint32_t row = params.Anchor / 3, column = params.Anchor % 3;
	const float anchorY = row == 0 ? 0.0f : row == 1 ? baselines[kept - 1] * 0.5f : baselines[kept - 1];

	const glm::vec2 texel(1.0f / float(atlas->GetWidth()), 1.0f / float(atlas->GetHeight()));
	// Corners lie in the plane z = 0 of the transform.
	const glm::vec3 axisX(transform[0]), axisY(transform[1]), origin(transform[3]);
	// The batch's write position and count live in locals here: vertex stores could otherwise
	// alias them and force a reload per glyph.
	TextVertex* vertex = data.TextVertexBufferPtr;
	uint32_t indexCount = data.TextIndexCount;
	for (size_t k = 0; k < kept; k++)
	{
		const TextLine& line = lines[k];
		float x = column == 0 ? 0.0f : column == 1 ? -line.Width * 0.5f : -line.Width;
		const float y = baselines[k] - anchorY;
		for (size_t i = line.Start; i < line.Start + line.Count; i++)
		{
			const TextGlyph& glyph = glyphs[i];
			const float advance = placements[i].Advance;
			if (glyph.QuadWidth >= 0.0f)
			{
				x += advance; // an inline quad leaves a gap of its width
				continue;
			}
			const uint32_t shown = placements[i].Shown;
			if (shown == FontGeometry::NoGlyph)
				continue;
			const auto& quad = geometry.GetGlyphAt(shown).Quad;
			if (quad.PlaneL == quad.PlaneR || quad.PlaneB == quad.PlaneT)
			{
				x += advance;
				continue;
			}
			const float s = glyph.Size * scale;
			const float x0 = s * quad.PlaneL + x, x1 = s * quad.PlaneR + x;
			const float y0 = s * quad.PlaneB + y, y1 = s * quad.PlaneT + y;

			if (indexCount >= TextIndexLimit)
			{
				data.TextVertexBufferPtr = vertex;
				data.TextIndexCount = indexCount;
				NextBatch();
				data.FontAtlasSlots[0] = atlas;
				data.FontAtlasSlotIndex = 1;
				slot = 0.0f;
				vertex = data.TextVertexBufferPtr;
				indexCount = data.TextIndexCount;
			}
			const float texIndex = slot + (glyph.Bold ? float(BoldSlotOffset) : 0.0f);
			const float u0 = quad.AtlasL * texel.x, u1 = quad.AtlasR * texel.x;
			const float v0 = quad.AtlasB * texel.y, v1 = quad.AtlasT * texel.y;
			const glm::vec4 color = glyph.Color;
			// The transform per glyph by columns: its corners share two x and two y values.
			const glm::vec3 bottom = axisY * y0 + origin, top = axisY * y1 + origin;
			glm::vec3 left0 = axisX * x0, right0 = axisX * x1;
			glm::vec3 left1 = left0, right1 = right0;
			if (glyph.Italic)
			{
				const float shear0 = (y0 - y) * ItalicShear, shear1 = (y1 - y) * ItalicShear;
				left0 = axisX * (x0 + shear0), left1 = axisX * (x0 + shear1);
				right0 = axisX * (x1 + shear0), right1 = axisX * (x1 + shear1);
			}
			// Each vertex whole from registers: the compiler writes it in a few wide stores.
			const auto write = [&](TextVertex& v, const glm::vec3& position, float u, float tv) {
				v = TextVertex{ position, color, glm::vec2(u, tv), texIndex, entityID };
			};
			write(vertex[0], left0 + bottom, u0, v0);
			write(vertex[1], left1 + top, u0, v1);
			write(vertex[2], right1 + top, u1, v1);
			write(vertex[3], right0 + bottom, u1, v0);
			vertex += 4;
			indexCount += 6;
			x += advance;
		}
	}
	data.TextVertexBufferPtr = vertex;
	data.TextIndexCount = indexCount;
}

float Renderer2D::MeasureText(const std::string& text, const Ref<Font>& font, const TextParams& params)
{
	const float scale = FontScale(font.Raw());
	if (text.empty() || scale == 0.0f)
		return 0.0f;
	BuildTextRuns(DecodeUtf8(text), params, t_Glyphs);
	Resolve(t_Glyphs, font->GetMSDFData().Geometry, scale, params, t_Placements);
	float width = 0.0f;
	for (size_t i = 0; i < t_Glyphs.size(); i++)
		if (!IsNewline(t_Glyphs[i]))
			width += t_Placements[i].Advance;
	return width;
}

glm::vec2 Renderer2D::MeasureTextWrapped(const std::string& text, const Ref<Font>& font, const TextParams& params)
{
	const float scale = FontScale(font.Raw());
	if (text.empty() || scale == 0.0f)
		return glm::vec2(0.0f);
	const FontGeometry& geometry = font->GetMSDFData().Geometry;
	BuildTextRuns(DecodeUtf8(text), params, t_Glyphs);
	Resolve(t_Glyphs, geometry, scale, params, t_Placements);
	Layout(t_Glyphs, t_Placements, scale, params, t_Lines);
	const float lineHeight = float(geometry.GetMetrics().LineHeight);
	glm::vec2 size(0.0f);
	for (size_t k = 0; k < t_Lines.size(); k++)
	{
		size.x = std::max(size.x, t_Lines[k].Width);
		size.y += t_Lines[k].Size * scale * lineHeight + (k > 0 ? params.LineSpacing : 0.0f);
	}
	return size;
}

}
