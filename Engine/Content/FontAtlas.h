#pragma once

// Packing glyph boxes into one square atlas and filling it with their distance fields.
#include "Content/FontGeometry.h"

#include <cstdint>
#include <vector>

namespace Zelvane {

// The largest atlas side; glyph boxes that do not fit are left out.
constexpr uint32_t MaxFontAtlasSize = 4096;

// Sizes every glyph's box for scale texels per em and pixelRange texels of distance, and packs
// the boxes into the smallest power-of-two square that holds them all (or the largest allowed,
// from which the glyphs that do not fit are dropped: their boxes are emptied). Returns the side.
uint32_t PackFontAtlas(std::vector<GlyphGeometry>& glyphs, double scale, double pixelRange);

// The RGB8 field of every packed glyph, width x height texels, row 0 at the bottom; the glyphs
// are spread over the worker pool and the caller.
std::vector<uint8_t> GenerateFontAtlasField(const std::vector<GlyphGeometry>& glyphs, uint32_t width, uint32_t height);

}
