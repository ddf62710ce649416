#include "Renderer/Renderer2D.h"
#include "Renderer/Renderer2DData.h"

#include "Core/Profiling.h"
#include "Renderer/Font.h"

#include <algorithm>

namespace Zelvane {

namespace {
	constexpr float BoldWidening = 0.03f; // of the glyph size, added to a bold glyph's advance
	constexpr float ItalicShear = 0.2f;
	constexpr uint32_t TextIndexLimit = 120000;
	constexpr uint32_t BoldSlotOffset = 32;

	// Reused by every call on a thread, so that drawing and measuring allocate nothing once warm.
	thread_local std::vector<TextGlyph> t_Glyphs;
	thread_local std::vector<Renderer2D::TextLine> t_Lines;
	thread_local std::vector<float> t_Baselines;

	const GlyphGeometry* GlyphOrQuestionMark(const FontGeometry& geometry, uint32_t codepoint)
	{
		const GlyphGeometry* glyph = geometry.GetGlyph(codepoint);
		return glyph ? glyph : geometry.GetGlyph('?');
	}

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

	const TextGlyph* NextOf(const std::vector<TextGlyph>& glyphs, size_t i)
	{
		return i + 1 < glyphs.size() ? &glyphs[i + 1] : nullptr;
	}
}

float Renderer2D::GetGlyphAdvance(const TextGlyph& glyph, const TextGlyph* next, const FontGeometry& geometry, float scale,
	const TextParams& params)
{
	if (glyph.QuadWidth >= 0.0f)
		return glyph.QuadWidth * glyph.Size + params.Kerning;
	const GlyphGeometry* own = geometry.GetGlyph(glyph.Codepoint);
	const GlyphGeometry* shown = own ? own : geometry.GetGlyph('?');
	if (!shown)
		return 0.0f;
	double advance = shown->Advance;
	if (own && next)
		if (const GlyphGeometry* following = geometry.GetGlyph(next->Codepoint))
			advance += geometry.GetKerning(*own, *following);
	return glyph.Size * scale * float(advance) + (glyph.Bold ? glyph.Size * BoldWidening : 0.0f) + params.Kerning;
}

void Renderer2D::LayoutTextLines(const std::vector<TextGlyph>& glyphs, const FontGeometry& geometry, float scale,
	const TextParams& params, std::vector<TextLine>& lines)
{
	lines.clear();
	const auto emit = [&](size_t start, size_t end, float width, float size) {
		lines.push_back({ start, end - start, width, size > 0.0f ? size : params.FontSize });
	};
	size_t start = 0;
	float width = 0.0f, size = 0.0f;
	bool hasSpace = false;
	size_t lastSpace = 0;
	float widthBeforeSpace = 0.0f;
	for (size_t i = 0; i < glyphs.size();)
	{
		const TextGlyph& glyph = glyphs[i];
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
		else if (glyph.QuadWidth < 0.0f && params.MaxWidth > 0.0f && hasSpace)
		{
			if (const GlyphGeometry* shown = GlyphOrQuestionMark(geometry, glyph.Codepoint))
			{
				double l, b, r, t;
				shown->GetQuadPlaneBounds(l, b, r, t);
				if (float(r) * glyph.Size * scale + width > params.MaxWidth)
				{
					// Break at the last space, which belongs to neither line; measure from after it again.
					emit(start, lastSpace, widthBeforeSpace, size);
					start = i = lastSpace + 1;
					width = size = 0.0f;
					hasSpace = false;
					continue;
				}
			}
		}
		size = std::max(size, glyph.Size);
		width += GetGlyphAdvance(glyph, NextOf(glyphs, i), geometry, scale, params);
		i++;
	}
	emit(start, glyphs.size(), width, size);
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
	std::vector<TextLine>& lines = t_Lines;
	BuildTextRuns(codepoints, params, glyphs);
	LayoutTextLines(glyphs, geometry, scale, params, lines);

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
	for (size_t k = 0; k < kept; k++)
	{
		const TextLine& line = lines[k];
		float x = column == 0 ? 0.0f : column == 1 ? -line.Width * 0.5f : -line.Width;
		const float y = baselines[k] - anchorY;
		for (size_t i = line.Start; i < line.Start + line.Count; i++)
		{
			const TextGlyph& glyph = glyphs[i];
			const float advance = GetGlyphAdvance(glyph, NextOf(glyphs, i), geometry, scale, params);
			if (glyph.QuadWidth >= 0.0f)
			{
				x += advance; // an inline quad leaves a gap of its width
				continue;
			}
			const GlyphGeometry* shown = GlyphOrQuestionMark(geometry, glyph.Codepoint);
			if (!shown)
				continue;
			double l, b, r, t;
			shown->GetQuadPlaneBounds(l, b, r, t);
			if (l == r || b == t)
			{
				x += advance;
				continue;
			}
			double al, ab, ar, at;
			shown->GetQuadAtlasBounds(al, ab, ar, at);
			const float s = glyph.Size * scale;
			const float x0 = s * float(l) + x, x1 = s * float(r) + x;
			const float y0 = s * float(b) + y, y1 = s * float(t) + y;
			const float shear0 = glyph.Italic ? (y0 - y) * ItalicShear : 0.0f;
			const float shear1 = glyph.Italic ? (y1 - y) * ItalicShear : 0.0f;

			if (data.TextIndexCount >= TextIndexLimit)
			{
				NextBatch();
				data.FontAtlasSlots[0] = atlas;
				data.FontAtlasSlotIndex = 1;
				slot = 0.0f;
			}
			const float texIndex = slot + (glyph.Bold ? float(BoldSlotOffset) : 0.0f);
			const glm::vec2 corners[4] = { { x0 + shear0, y0 }, { x0 + shear1, y1 }, { x1 + shear1, y1 }, { x1 + shear0, y0 } };
			const glm::vec2 uvs[4] = { glm::vec2(float(al), float(ab)) * texel, glm::vec2(float(al), float(at)) * texel,
				glm::vec2(float(ar), float(at)) * texel, glm::vec2(float(ar), float(ab)) * texel };
			TextVertex* vertex = data.TextVertexBufferPtr;
			for (int c = 0; c < 4; c++, vertex++)
				*vertex = { glm::vec3(transform * glm::vec4(corners[c], 0.0f, 1.0f)), glyph.Color, uvs[c], texIndex, entityID };
			data.TextVertexBufferPtr = vertex;
			data.TextIndexCount += 6;
			x += advance;
		}
	}
}

float Renderer2D::MeasureText(const std::string& text, const Ref<Font>& font, const TextParams& params)
{
	const float scale = FontScale(font.Raw());
	if (text.empty() || scale == 0.0f)
		return 0.0f;
	const FontGeometry& geometry = font->GetMSDFData().Geometry;
	std::vector<TextGlyph>& glyphs = t_Glyphs;
	BuildTextRuns(DecodeUtf8(text), params, glyphs);
	float width = 0.0f;
	for (size_t i = 0; i < glyphs.size(); i++)
		if (!IsNewline(glyphs[i]))
			width += GetGlyphAdvance(glyphs[i], NextOf(glyphs, i), geometry, scale, params);
	return width;
}

glm::vec2 Renderer2D::MeasureTextWrapped(const std::string& text, const Ref<Font>& font, const TextParams& params)
{
	const float scale = FontScale(font.Raw());
	if (text.empty() || scale == 0.0f)
		return glm::vec2(0.0f);
	const FontGeometry& geometry = font->GetMSDFData().Geometry;
	BuildTextRuns(DecodeUtf8(text), params, t_Glyphs);
	LayoutTextLines(t_Glyphs, geometry, scale, params, t_Lines);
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
