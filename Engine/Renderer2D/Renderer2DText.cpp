#include "Renderer2D/Renderer2D.h"
#include "Renderer2D/Renderer2DData.h"

#include "Core/Profiling.h"
#include "Content/Font.h"
#include "Utils/Float4.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>

namespace Zelvane {

namespace {
	constexpr float BoldWidening = 0.03f; // of the glyph size, added to a bold glyph's advance
	constexpr float ItalicShear = 0.2f;
	constexpr uint32_t TextIndexLimit = 120000;
	constexpr uint32_t BoldSlotOffset = 32;

	// What a glyph of the text resolves to: the list index of the font glyph drawn for it (its own
	// or '?'; NoGlyph for an inline quad or when neither exists), and its advance. An index, not a
	// pointer: stores of it cannot alias the font's tables, which the loops then read once.
	struct Placement
	{
		uint32_t Shown;
		float Advance;
	};

	// Reused by every call on a thread, so that drawing and measuring allocate nothing once warm.
	thread_local std::vector<TextGlyph> t_Glyphs;
	thread_local std::vector<Placement> t_Placements;
	thread_local std::vector<Renderer2D::TextLine> t_Lines;
	thread_local std::vector<float> t_Baselines;

	// The glyphs of a text as the layout reads them. Text without markup is read straight from its
	// code points in the base style, so that it needs no styled glyph list; marked-up text reads
	// the glyphs BuildTextRuns made. Both run through the same templates below.
	// Unit is char32_t for decoded code points, or uint8_t for the bytes of ASCII text, which are
	// their own code points.
	template<typename Unit>
	struct PlainRun
	{
		static constexpr bool Uniform = true; // one size, colour and style for every glyph

		const Unit* Codepoints;
		size_t Count;
		float Size;
		glm::vec4 Color;

		uint32_t CodepointAt(size_t i) const { return uint32_t(Codepoints[i]); }
		float SizeAt(size_t) const { return Size; }
		const glm::vec4& ColorAt(size_t) const { return Color; }
		bool BoldAt(size_t) const { return false; }
		bool ItalicAt(size_t) const { return false; }
		float QuadWidthAt(size_t) const { return -1.0f; }
	};

	struct StyledRun
	{
		static constexpr bool Uniform = false;

		const TextGlyph* Glyphs;
		size_t Count;

		uint32_t CodepointAt(size_t i) const { return Glyphs[i].Codepoint; }
		float SizeAt(size_t i) const { return Glyphs[i].Size; }
		const glm::vec4& ColorAt(size_t i) const { return Glyphs[i].Color; }
		bool BoldAt(size_t i) const { return Glyphs[i].Bold; }
		bool ItalicAt(size_t i) const { return Glyphs[i].Italic; }
		float QuadWidthAt(size_t i) const { return Glyphs[i].QuadWidth; }
	};

	StyledRun Styled(const std::vector<TextGlyph>& glyphs) { return { glyphs.data(), glyphs.size() }; }

	template<typename Run>
	bool IsNewline(const Run& run, size_t i)
	{
		return run.CodepointAt(i) == U'\n' && run.QuadWidthAt(i) < 0.0f;
	}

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

	// Looks every glyph up once, with its following glyph for the kerning, and breaks the glyphs
	// into lines in the same pass.
	template<typename Run>
	void Lay(const Run run, const FontGeometry& geometry, float scale, const TextParams& params, std::vector<Placement>& placements,
		std::vector<Renderer2D::TextLine>& lines)
	{
		const size_t count = run.Count;
		placements.resize(count);
		lines.clear();
		const auto emit = [&](size_t start, size_t end, float width, float size) {
			lines.push_back({ start, end - start, width, size > 0.0f ? size : params.FontSize });
		};
		// Inputs in locals: the stores into placements could otherwise alias them and force a
		// reload per glyph.
		Placement* out = placements.data();
		const float kerning = params.Kerning;
		const float maxWidth = params.MaxWidth > 0.0f ? params.MaxWidth : std::numeric_limits<float>::infinity();
		const uint32_t question = geometry.GetGlyphIndex('?');
		const GlyphGeometry* list = geometry.GetGlyphList();
		const FontGeometry::KernedAdvances advances = geometry.GetKernedAdvances();
		// List indices, not glyph pointers: the advance table is read by index.
		uint32_t own = count == 0 ? FontGeometry::NoGlyph : geometry.GetGlyphIndex(run.CodepointAt(0));
		size_t start = 0;
		float width = 0.0f, size = 0.0f;
		bool hasSpace = false;
		size_t lastSpace = 0;
		float widthBeforeSpace = 0.0f;
		for (size_t i = 0; i < count; i++)
		{
			const uint32_t next = i + 1 < count ? geometry.GetGlyphIndex(run.CodepointAt(i + 1)) : FontGeometry::NoGlyph;
			const uint32_t codepoint = run.CodepointAt(i);
			const float glyphSize = run.SizeAt(i), quadWidth = run.QuadWidthAt(i);
			// A glyph the font lacks shows '?' and advances like it, without kerning.
			const uint32_t shown = quadWidth >= 0.0f ? FontGeometry::NoGlyph : own != FontGeometry::NoGlyph ? own : question;
			float advance = 0.0f;
			if (quadWidth >= 0.0f)
				advance = quadWidth * glyphSize + kerning;
			else if (shown != FontGeometry::NoGlyph)
			{
				const float units = advances.At(shown, own != FontGeometry::NoGlyph ? next : FontGeometry::NoGlyph);
				advance = glyphSize * scale * units + (run.BoldAt(i) ? glyphSize * BoldWidening : 0.0f) + kerning;
			}
			out[i] = { shown, advance };
			own = next;

			if (codepoint == U'\n' && quadWidth < 0.0f)
			{
				emit(start, i, width, size);
				start = i + 1;
				width = size = 0.0f;
				hasSpace = false;
				continue;
			}
			if (quadWidth < 0.0f && codepoint == U' ')
			{
				hasSpace = true;
				lastSpace = i;
				widthBeforeSpace = width;
			}
			// The right edge of the glyph's quad from the pen; a glyph without one never wraps.
			else if (hasSpace && shown != FontGeometry::NoGlyph && list[shown].Quad.PlaneR * glyphSize * scale + width > maxWidth)
			{
				// Break at the last space, which belongs to neither line; measure from after it again.
				emit(start, lastSpace, widthBeforeSpace, size);
				start = lastSpace + 1;
				width = size = 0.0f;
				hasSpace = false;
				for (size_t k = start; k < i; k++)
				{
					size = std::max(size, run.SizeAt(k));
					width += out[k].Advance;
				}
			}
			size = std::max(size, glyphSize);
			width += advance;
		}
		emit(start, count, width, size);
	}

	// What every glyph quad of one DrawString shares.
	struct QuadFrame
	{
		Float4 AxisX, AxisY, Origin; // corners lie in the plane z = 0 of the transform; w is unused
		Float4 Texel;                // (1 / width, 1 / height) twice
		float Scale;
		int EntityID;
	};

	static_assert(offsetof(TextVertex, Color) == 12 && offsetof(TextVertex, TexCoord) == 28 &&
		offsetof(TextVertex, TexCoord) + sizeof(Float4) == sizeof(TextVertex));

	// A vertex in three 16-byte stores: the position with one float more, which the colour then
	// overwrites, the colour, and the tail (texture coordinates, slot and entity id).
	void WriteVertex(TextVertex& vertex, Float4 position, Float4 color, Float4 tail)
	{
		auto* bytes = reinterpret_cast<uint8_t*>(&vertex);
		std::memcpy(bytes, &position, sizeof(Float4));
		std::memcpy(bytes + offsetof(TextVertex, Color), &color, sizeof(Float4));
		std::memcpy(bytes + offsetof(TextVertex, TexCoord), &tail, sizeof(Float4));
	}

	// Writes the quads of glyphs first..last on the line whose pen starts at x and whose baseline
	// is at y; slot is the atlas slot, 0 after a batch that filled up mid-line.
	template<typename Run>
	void WriteLine(const Run run, const FontGeometry& geometry, const Placement* placed, size_t first, size_t last, float x, float y,
		const QuadFrame& frame, const Ref<Texture2D>& atlas, float& slot)
	{
		Renderer2DData& data = Renderer2D::GetData();
		// The batch's write position and count live in locals here: vertex stores could otherwise
		// alias them and force a reload per glyph.
		TextVertex* vertex = data.TextVertexBufferPtr;
		uint32_t indexCount = data.TextIndexCount;
		const GlyphGeometry* list = geometry.GetGlyphList();
		const Float4 axisX = frame.AxisX, axisY = frame.AxisY, origin = frame.Origin, texel = frame.Texel;
		const float scale = frame.Scale;
		const float id = std::bit_cast<float>(frame.EntityID);
		float texSlot = slot;
		// The entity id rides in the tails' fourth float bit for bit; it is only moved, never computed with.
		const auto slotAndID = [id](float texIndex) { return Float4{ texIndex, id, texIndex, id }; };
		Float4 regular = slotAndID(texSlot), bold = slotAndID(texSlot + float(BoldSlotOffset));
		// Plain text keeps its one glyph scale in a register.
		const float uniformScale = Run::Uniform ? run.SizeAt(0) * scale : 0.0f;
		for (size_t i = first; i < last; i++)
		{
			const float advance = placed[i].Advance;
			const uint32_t shown = placed[i].Shown;
			if (shown == FontGeometry::NoGlyph)
			{
				x += advance;
				continue;
			}
			const GlyphQuad& quad = list[shown].Quad;
			// The quad's plane bounds (l, b, r, t); a glyph without outline has l = r or b = t.
			const Float4 plane = Load4(&quad.PlaneL);
			const auto same = plane == __builtin_shufflevector(plane, plane, 2, 3, 2, 3);
			if (same[0] | same[1])
			{
				x += advance;
				continue;
			}
			if (indexCount >= TextIndexLimit)
			{
				data.TextVertexBufferPtr = vertex;
				data.TextIndexCount = indexCount;
				Renderer2D::NextBatch();
				data.FontAtlasSlots[0] = atlas;
				data.FontAtlasSlotIndex = 1;
				texSlot = 0.0f;
				regular = slotAndID(texSlot), bold = slotAndID(texSlot + float(BoldSlotOffset));
				vertex = data.TextVertexBufferPtr;
				indexCount = data.TextIndexCount;
			}
			// The quad's corners (x0, y0, x1, y1) and texture coordinates (u0, v0, u1, v1).
			const Float4 corners = plane * (Run::Uniform ? uniformScale : run.SizeAt(i) * scale) + Float4{ x, y, x, y };
			const Float4 uv = Load4(&quad.AtlasL) * texel;
			const float x0 = corners[0], y0 = corners[1], x1 = corners[2], y1 = corners[3];
			const Float4 color = Load4(run.ColorAt(i));
			// The transform per glyph by columns: its corners share two x and two y values.
			const Float4 bottom = axisY * y0 + origin, top = axisY * y1 + origin;
			Float4 left0 = axisX * x0, right0 = axisX * x1;
			Float4 left1 = left0, right1 = right0;
			if (run.ItalicAt(i))
			{
				const float shear0 = (y0 - y) * ItalicShear, shear1 = (y1 - y) * ItalicShear;
				left0 = axisX * (x0 + shear0), left1 = axisX * (x0 + shear1);
				right0 = axisX * (x1 + shear0), right1 = axisX * (x1 + shear1);
			}
			const Float4 tail = run.BoldAt(i) ? bold : regular;
			WriteVertex(vertex[0], left0 + bottom, color, __builtin_shufflevector(uv, tail, 0, 1, 4, 5));
			WriteVertex(vertex[1], left1 + top, color, __builtin_shufflevector(uv, tail, 0, 3, 4, 5));
			WriteVertex(vertex[2], right1 + top, color, __builtin_shufflevector(uv, tail, 2, 3, 4, 5));
			WriteVertex(vertex[3], right0 + bottom, color, __builtin_shufflevector(uv, tail, 2, 1, 4, 5));
			vertex += 4;
			indexCount += 6;
			x += advance;
		}
		data.TextVertexBufferPtr = vertex;
		data.TextIndexCount = indexCount;
		slot = texSlot;
	}

	template<typename Run>
	void Draw(const Run& run, const Font& font, const Ref<Texture2D>& atlas, float slot, const QuadFrame& frame, const TextParams& params)
	{
		const FontGeometry& geometry = font.GetMSDFData().Geometry;
		const FontMetrics& metrics = geometry.GetMetrics();
		const float scale = frame.Scale;
		std::vector<Placement>& placements = t_Placements;
		std::vector<Renderer2D::TextLine>& lines = t_Lines;
		Lay(run, geometry, scale, params, placements, lines);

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

		for (size_t k = 0; k < kept; k++)
		{
			const Renderer2D::TextLine& line = lines[k];
			const float x = column == 0 ? 0.0f : column == 1 ? -line.Width * 0.5f : -line.Width;
			WriteLine(run, geometry, placements.data(), line.Start, line.Start + line.Count, x, baselines[k] - anchorY, frame, atlas, slot);
		}
	}

	template<typename Run>
	float Measure(const Run& run, const FontGeometry& geometry, float scale, const TextParams& params)
	{
		Lay(run, geometry, scale, params, t_Placements, t_Lines);
		float width = 0.0f;
		for (size_t i = 0; i < run.Count; i++)
			if (!IsNewline(run, i))
				width += t_Placements[i].Advance;
		return width;
	}

	template<typename Run>
	glm::vec2 MeasureWrapped(const Run& run, const FontGeometry& geometry, float scale, const TextParams& params)
	{
		Lay(run, geometry, scale, params, t_Placements, t_Lines);
		const float lineHeight = float(geometry.GetMetrics().LineHeight);
		glm::vec2 size(0.0f);
		for (size_t k = 0; k < t_Lines.size(); k++)
		{
			size.x = std::max(size.x, t_Lines[k].Width);
			size.y += t_Lines[k].Size * scale * lineHeight + (k > 0 ? params.LineSpacing : 0.0f);
		}
		return size;
	}

	// Markup only matters in rich text with a '<'; anything else is laid out as plain text.
	bool IsPlain(const std::u32string& codepoints, const TextParams& params)
	{
		return !params.RichText || codepoints.find(U'<') == std::u32string::npos;
	}

	bool IsAscii(const std::string& text)
	{
		uint8_t high = 0;
		for (const char c : text)
			high |= uint8_t(c);
		return high < 0x80;
	}

	// Calls f with the text's run: plain ASCII as it stands, other plain text decoded, or marked-up
	// text styled through BuildTextRuns.
	template<typename F>
	auto WithRun(const std::string& text, const TextParams& params, F&& f)
	{
		if (IsAscii(text) && (!params.RichText || text.find('<') == std::string::npos))
			return f(PlainRun<uint8_t>{ reinterpret_cast<const uint8_t*>(text.data()), text.size(), params.FontSize, params.Color });
		const std::u32string& codepoints = Renderer2D::DecodeUtf8(text);
		if (IsPlain(codepoints, params))
			return f(PlainRun<char32_t>{ codepoints.data(), codepoints.size(), params.FontSize, params.Color });
		Renderer2D::BuildTextRuns(codepoints, params, t_Glyphs);
		return f(Styled(t_Glyphs));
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
	Lay(Styled(glyphs), geometry, scale, params, t_Placements, lines);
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
	// The font holds its atlas for as long as the caller holds the font.
	const Ref<Texture2D>& atlas = font->GetAtlasTexture();
	const float slot = AddFontTexture(atlas);
	const float texelX = 1.0f / float(atlas->GetWidth()), texelY = 1.0f / float(atlas->GetHeight());
	const QuadFrame frame = { Load4(transform[0]), Load4(transform[1]), Load4(transform[3]), Float4{ texelX, texelY, texelX, texelY },
		scale, entityID };
	WithRun(text, params, [&](const auto& run) { Draw(run, *font, atlas, slot, frame, params); });
}

float Renderer2D::MeasureText(const std::string& text, const Ref<Font>& font, const TextParams& params)
{
	const float scale = FontScale(font.Raw());
	if (text.empty() || scale == 0.0f)
		return 0.0f;
	return WithRun(text, params, [&](const auto& run) { return Measure(run, font->GetMSDFData().Geometry, scale, params); });
}

glm::vec2 Renderer2D::MeasureTextWrapped(const std::string& text, const Ref<Font>& font, const TextParams& params)
{
	const float scale = FontScale(font.Raw());
	if (text.empty() || scale == 0.0f)
		return glm::vec2(0.0f);
	return WithRun(text, params, [&](const auto& run) { return MeasureWrapped(run, font->GetMSDFData().Geometry, scale, params); });
}

}
