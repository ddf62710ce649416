/*
 * Assembles glyph outlines into a font file held in memory. One pass over the glyphs fills the
 * outline, offset and metric tables side by side and gathers the maxima that the later tables
 * state. The finished tables then go into one list, which drives both the directory and the bodies
 * after it, so the two stay in the same order.
 */
#pragma once

// A minimal TrueType file (cmap, glyf, head, hhea, hmtx, loca, maxp) for font tests and the font
// fuzzer's seed: simple glyphs of closed contours, 1000 units per em, no hinting or kerning.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Zelvane::Testing {

struct TrueTypePoint
{
	int16_t X = 0, Y = 0;
	bool OnCurve = true; // off the curve: the control point of a quadratic segment
};

struct TrueTypeGlyph
{
	uint16_t Advance = 0;
	std::vector<std::vector<TrueTypePoint>> Contours;
};

// The glyphs of the code points first, first + 1, ... (one cmap segment), after an empty .notdef.
inline std::vector<char> WriteTrueTypeFont(uint16_t first, const std::vector<TrueTypeGlyph>& glyphs)
{
	struct BigEndian
	{
		std::vector<char> Bytes;
		// Keeps the low 16 bits, so negative values are cast to uint16_t first: -200 is written as
		// FF38.
		BigEndian& U16(uint32_t v) { Bytes.push_back(char(v >> 8)); Bytes.push_back(char(v)); return *this; }
		BigEndian& U32(uint32_t v) { return U16(v >> 16).U16(v & 0xFFFF); }
		BigEndian& Raw(const std::vector<char>& bytes) { Bytes.insert(Bytes.end(), bytes.begin(), bytes.end()); return *this; }
		void Pad() { while (Bytes.size() % 4) Bytes.push_back(0); }
	};

	BigEndian glyf, loca, hmtx;
	uint32_t maxPoints = 0, maxContours = 0;
	int16_t yMax = 0;
	// The offset table has one entry more than there are glyphs. These two zeros start and end
	// .notdef, which makes it empty; each glyph then adds only its end, so two glyphs give four
	// entries.
	loca.U32(0).U32(0);
	hmtx.U16(500).U16(0);
	for (const TrueTypeGlyph& glyph : glyphs)
	{
		int16_t x0 = 32767, y0 = 32767, x1 = -32768, y1 = -32768;
		uint32_t points = 0;
		for (const auto& contour : glyph.Contours)
			for (const TrueTypePoint& p : contour)
			{
				x0 = std::min(x0, p.X), y0 = std::min(y0, p.Y), x1 = std::max(x1, p.X), y1 = std::max(y1, p.Y);
				points++;
			}
		yMax = std::max(yMax, y1);
		maxPoints = std::max(maxPoints, points);
		maxContours = std::max(maxContours, uint32_t(glyph.Contours.size()));
		glyf.U16(uint32_t(glyph.Contours.size())).U16(uint16_t(x0)).U16(uint16_t(y0)).U16(uint16_t(x1)).U16(uint16_t(y1));
		uint32_t end = 0;
		// Stores the index of each contour's last point, counted across the glyph: contours of 4
		// and 3 points give 3 and 6.
		for (const auto& contour : glyph.Contours)
			glyf.U16((end += uint32_t(contour.size())) - 1);
		glyf.U16(0); // no instructions
		// Every coordinate as a word delta from the previous point.
		for (const auto& contour : glyph.Contours)
			for (const TrueTypePoint& p : contour)
				glyf.Bytes.push_back(char(p.OnCurve ? 1 : 0));
		// The format wants all x deltas before all y deltas. The previous point carries over from
		// one contour to the next and restarts at 0 for each axis: x values 100 and 600 are
		// written as 100 and 500.
		for (int axis = 0; axis < 2; axis++)
		{
			int16_t previous = 0;
			for (const auto& contour : glyph.Contours)
				for (const TrueTypePoint& p : contour)
				{
					const int16_t value = axis == 0 ? p.X : p.Y;
					glyf.U16(uint16_t(int16_t(value - previous)));
					previous = value;
				}
		}
		// Padding comes before the offset is stored, so the next glyph starts on a multiple of
		// four.
		glyf.Pad();
		loca.U32(uint32_t(glyf.Bytes.size()));
		hmtx.U16(glyph.Advance).U16(uint16_t(x0));
	}

	const uint32_t count = uint32_t(glyphs.size()) + 1;
	const uint16_t last = uint16_t(first + glyphs.size() - 1);
	std::vector<std::pair<const char*, std::vector<char>>> tables;
	// Glyph index is code point plus delta, modulo 65536. With first = 65 the delta is -64, so 65
	// maps to glyph 1, just after .notdef. The closing segment FFFF has delta 1 and wraps to glyph
	// 0.
	tables.push_back({ "cmap", BigEndian().U16(0).U16(1).U16(3).U16(1).U32(12)
		.U16(4).U16(32).U16(0).U16(4).U16(4).U16(1).U16(0)
		.U16(last).U16(0xFFFF).U16(0).U16(first).U16(0xFFFF).U16(uint16_t(1 - first)).U16(1).U16(0).U16(0).Bytes });
	tables.push_back({ "glyf", glyf.Bytes });
	tables.push_back({ "head", BigEndian().U32(0x10000).U32(0x10000).U32(0).U32(0x5F0F3CF5).U16(0).U16(1000)
		.U32(0).U32(0).U32(0).U32(0).U16(0).U16(0).U16(1000).U16(uint16_t(yMax)).U16(0).U16(8).U16(2).U16(1).U16(0).Bytes });
	tables.push_back({ "hhea", BigEndian().U32(0x10000).U16(800).U16(uint16_t(-200)).U16(0).U16(1000).U16(0).U16(0).U16(1000)
		.U16(1).U16(0).U16(0).U16(0).U16(0).U16(0).U16(0).U16(0).U16(count).Bytes });
	tables.push_back({ "hmtx", hmtx.Bytes });
	tables.push_back({ "loca", loca.Bytes });
	tables.push_back({ "maxp", BigEndian().U32(0x10000).U16(count).U16(maxPoints).U16(maxContours).U16(0).U16(0).U16(2)
		.U16(0).U16(0).U16(0).U16(0).U16(0).U16(0).U16(0).U16(0).Bytes });

	BigEndian file;
	// The search fields are worked out for seven tables: the largest power of two is 4, giving 4 *
	// 16 = 64 and exponent 2. They need changing if the count leaves 4 to 7.
	file.U32(0x10000).U16(uint32_t(tables.size())).U16(64).U16(2).U16(uint32_t(tables.size()) * 16 - 64);
	uint32_t offset = 12 + 16 * uint32_t(tables.size());
	for (auto& [tag, bytes] : tables)
	{
		// The directory gets the length before padding, while the next offset counts the padded
		// bytes. The first body starts at 12 + 7 * 16 = 124.
		file.Raw({ tag[0], tag[1], tag[2], tag[3] }).U32(0).U32(offset).U32(uint32_t(bytes.size()));
		while (bytes.size() % 4)
			bytes.push_back(0);
		offset += uint32_t(bytes.size());
	}
	for (const auto& table : tables)
		file.Raw(table.second);
	return file.Bytes;
}

}
