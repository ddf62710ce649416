// Writes the font fuzzer's seed: a small TrueType file whose glyphs reach the outline, packing and
// field code (lines, quadratic curves, a contour with a hole), so mutations start past the header.
//   WriteSeedFont OUT.ttf

#include "support/TrueTypeWriter.h"

#include <cstdio>
#include <fstream>

using namespace Zelvane::Testing;

int main(int argc, char** argv)
{
	if (argc != 2)
	{
		std::fprintf(stderr, "usage: %s OUT.ttf\n", argv[0]);
		return 2;
	}
	// 'A' a frame (outer square, inner hole), 'B' a triangle, 'C' a circle of four quadratic arcs.
	const TrueTypeGlyph frame{ 700, { { { 50, 0 }, { 50, 700 }, { 650, 700 }, { 650, 0 } },
		{ { 200, 150 }, { 500, 150 }, { 500, 550 }, { 200, 550 } } } };
	const TrueTypeGlyph triangle{ 600, { { { 0, 0 }, { 300, 700 }, { 600, 0 } } } };
	const TrueTypeGlyph circle{ 700, { { { 350, 0 }, { 0, 0, false }, { 0, 350 }, { 0, 700, false }, { 350, 700 },
		{ 700, 700, false }, { 700, 350 }, { 700, 0, false } } } };
	const std::vector<char> bytes = WriteTrueTypeFont('A', { frame, triangle, circle });
	std::ofstream out(argv[1], std::ios::binary);
	out.write(bytes.data(), std::streamsize(bytes.size()));
	return out ? 0 : 1;
}
