/*
 * Gives each glyph a place in a square atlas, then draws the distance fields into those places.
 * PackFontAtlas has to run first, since it writes the boxes that GenerateFontAtlasField reads. A
 * box of zero size is the shared sign for a glyph that is not drawn.
 */
#include "Content/FontAtlas.h"

#include "Content/MSDF/MsdfGenerator.h"
#include "Core/ThreadPool.h"

#include <stb/stb_rect_pack.h>


namespace Zelvane {

namespace {
	// Past this many texel-segment distance evaluations a glyph is left out: a damaged or hostile
	// outline must not stall a load for minutes. A Latin glyph at 40 texels per em costs ~10^5.
	constexpr uint64_t MaxGlyphWork = uint64_t(1) << 24;

	// The sign is tested before the casts to unsigned, and the work is multiplied in 64 bits. A
	// box of 40 x 40 texels with 50 segments costs 80,000.
	bool Packable(const GlyphGeometry& glyph)
	{
		const GlyphBox& box = glyph.Box;
		return box.Width > 0 && box.Height > 0 && uint32_t(box.Width) <= MaxFontAtlasSize && uint32_t(box.Height) <= MaxFontAtlasSize
			&& uint64_t(box.Width) * uint64_t(box.Height) * glyph.Shape.EdgeCount() <= MaxGlyphWork;
	}

	// One node per texel of width lets stb place rectangles at full precision. Each try starts
	// from a fresh context, so a failed one leaves no space taken.
	bool TryPack(std::vector<stbrp_rect>& rects, uint32_t side)
	{
		std::vector<stbrp_node> nodes(side);
		stbrp_context context;
		stbrp_init_target(&context, int(side), int(side), nodes.data(), int(nodes.size()));
		return stbrp_pack_rects(&context, rects.data(), int(rects.size())) == 1;
	}
}

uint32_t PackFontAtlas(std::vector<GlyphGeometry>& glyphs, double scale, double pixelRange)
{
	std::vector<stbrp_rect> rects;
	uint64_t area = 0;
	for (size_t i = 0; i < glyphs.size(); i++)
	{
		GlyphGeometry& glyph = glyphs[i];
		glyph.WrapBox(scale, pixelRange / scale);
		if (!Packable(glyph))
		{
			glyph.Box.Width = glyph.Box.Height = 0;
			continue;
		}
		rects.push_back({ int(i), glyph.Box.Width, glyph.Box.Height, 0, 0, 0 });
		area += uint64_t(glyph.Box.Width) * uint64_t(glyph.Box.Height);
	}

	// The summed area only gives a lower bound to start from: 300,000 texels rule out 512 and
	// begin at 1024. Gaps between boxes may still force further doubling.
	uint32_t side = 1;
	while (uint64_t(side) * side < area && side < MaxFontAtlasSize)
		side *= 2;
	while (!TryPack(rects, side) && side < MaxFontAtlasSize)
		side *= 2;
	for (const stbrp_rect& rect : rects)
	{
		GlyphBox& box = glyphs[size_t(rect.id)].Box;
		if (rect.was_packed)
			box.X = rect.x, box.Y = rect.y;
		else
			box.Width = box.Height = 0;
	}
	// Runs for the emptied boxes too, whose quads become 0.
	for (GlyphGeometry& glyph : glyphs)
		glyph.UpdateQuad();
	return side;
}

std::vector<uint8_t> GenerateFontAtlasField(const std::vector<GlyphGeometry>& glyphs, uint32_t width, uint32_t height)
{
	std::vector<uint8_t> field(size_t(width) * height * 3, 0);
	ThreadPool::ForEach(glyphs.size(), [&](size_t i) {
		const GlyphGeometry& glyph = glyphs[i];
		const GlyphBox& box = glyph.Box;
		// Keeps the writes inside the field when the caller's size is smaller than the packed
		// side.
		if (box.Width <= 0 || box.Height <= 0 || uint32_t(box.X + box.Width) > width || uint32_t(box.Y + box.Height) > height)
			return;
		Msdf::FieldSettings settings;
		settings.Range = box.Range;
		settings.Scale = glm::dvec2(box.Scale);
		settings.Translate = box.Translate;
		// Boxes never overlap, so the threads write disjoint texels.
		uint8_t* corner = field.data() + (size_t(box.Y) * width + size_t(box.X)) * 3;
		Msdf::GenerateMsdf(glyph.Shape, settings, corner, box.Width, box.Height, size_t(width) * 3);
	});
	return field;
}

}
