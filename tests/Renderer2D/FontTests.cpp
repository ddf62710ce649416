// Font loading and the soundness of its distance-field atlas, checked against FreeType's own
// rendering of the same outlines at the same scale.
#include "support/LogCapture.h"
#include "support/ScopedRendererAPI.h"
#include "support/ScratchFolder.h"
#include "support/TrueTypeWriter.h"

#include "Content/Font.h"
#include "Content/FontAtlas.h"
#include "Content/MSDF/MsdfGenerator.h"
#include "Core/ThreadPool.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

using namespace Zelvane;

namespace {
	constexpr const char* DejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
	constexpr const char* RobotoRegular = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf";

	std::vector<char> ReadFile(const char* path)
	{
		std::ifstream in(path, std::ios::binary);
		return std::vector<char>(std::istreambuf_iterator<char>(in), {});
	}

	void WriteFile(const std::filesystem::path& path, const std::vector<char>& bytes)
	{
		std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
	}

	float Median(const uint8_t* t) { return std::max(std::min(t[0], t[1]), std::min(std::max(t[0], t[1]), t[2])) / 255.0f; }

	// The field of one glyph box sampled bilinearly at texel coordinates (u, v) of the box.
	float SampleMedian(const std::vector<uint8_t>& field, uint32_t side, const GlyphBox& box, double u, double v)
	{
		u = std::clamp(u, 0.0, box.Width - 1.0);
		v = std::clamp(v, 0.0, box.Height - 1.0);
		const int x0 = std::min(int(u), box.Width - 2), y0 = std::min(int(v), box.Height - 2);
		const double fx = u - x0, fy = v - y0;
		float channels[3];
		for (int c = 0; c < 3; c++)
		{
			const auto at = [&](int x, int y) { return double(field[((size_t(box.Y + y) * side) + size_t(box.X + x)) * 3 + c]); };
			channels[c] = float(((at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) + (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy) / 255.0);
		}
		return std::max(std::min(channels[0], channels[1]), std::min(std::max(channels[0], channels[1]), channels[2]));
	}

	// Texels more than a texel inside the fill (the fill test holds on a ring of points a texel
	// around them) whose median puts them within half a texel of an edge: the seam that a segment
	// of one contour running inside another leaves. Texel (x, y) of the field lies at
	// (x + 0.5, y + 0.5) / scale - translate.
	size_t SeamTexels(const Msdf::Shape& shape, const uint8_t* field, size_t rowStride, int width, int height, double scale, glm::dvec2 translate, double range)
	{
		const double texel = 1.0 / scale;
		const float least = float(std::min(1.0, 0.5 + 0.5 * texel / range) - 1.0 / 255.0);
		size_t seams = 0;
		for (int y = 0; y < height; y++)
			for (int x = 0; x < width; x++)
			{
				const glm::dvec2 p = (glm::dvec2(x, y) + 0.5) / scale - translate;
				bool deep = Msdf::IsInside(shape, p);
				for (int k = 0; k < 16 && deep; k++)
					deep = Msdf::IsInside(shape, p + texel * glm::dvec2(std::cos(k * M_PI / 8), std::sin(k * M_PI / 8)));
				seams += deep && Median(field + size_t(y) * rowStride + size_t(x) * 3) < least;
			}
		return seams;
	}

	// 'A', one contour of points zigzagging upwards (a segment each), and 'B', a square.
	std::vector<char> ZigzagFont(uint32_t points)
	{
		Testing::TrueTypeGlyph zigzag{ 500, { {} } };
		for (uint32_t i = 0; i < points; i++)
			zigzag.Contours[0].push_back({ int16_t(i % 2), int16_t(i) });
		const Testing::TrueTypeGlyph square{ 700, { { { 100, 0 }, { 100, 700 }, { 600, 700 }, { 600, 0 } } } };
		return Testing::WriteTrueTypeFont('A', { zigzag, square });
	}

	class FontTest : public Testing::ScratchFolderTest
	{
	protected:
		Testing::ScopedRendererAPI API{ RendererAPIType::None };
	};
}

TEST_F(FontTest, MissingOrDamagedFilesGiveAnEmptyFontWithTheError)
{
	const std::vector<char> dejavu = ReadFile(DejaVuSans);
	ASSERT_GT(dejavu.size(), 100000u);
	std::vector<char> cut(dejavu.begin(), dejavu.begin() + 2000);
	WriteFile("Cut.ttf", cut);
	std::vector<char> header = dejavu;
	for (size_t i = 0; i < 12; i++) // the file header overwritten
		header[i] = char(0xA5);
	WriteFile("Header.ttf", header);
	WriteFile("Text.ttf", std::vector<char>{ 'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't' });
	WriteFile("Empty.ttf", {});

	struct Case
	{
		const char* Path;
		const char* Name;
	};
	for (const Case& c : { Case{ "Missing/Title.ttf", "Title" }, Case{ "a.b.c.ttf", "a" }, Case{ "Cut.ttf", "Cut" },
			 Case{ "Header.ttf", "Header" }, Case{ "Text.ttf", "Text" }, Case{ "Empty.ttf", "Empty" } })
	{
		Testing::LogCapture log(Log::GetCoreLogger());
		const Ref<Font> font = Ref<Font>::Create(c.Path);
		EXPECT_EQ(font->GetName(), c.Name);
		EXPECT_TRUE(log.Contains(spdlog::level::err, std::string("Could not load font ") + c.Path)) << c.Path;
		EXPECT_TRUE(font->GetMSDFData().Glyphs.empty()) << c.Path;
		EXPECT_EQ(font->GetMSDFData().Geometry.GetGlyph('A'), nullptr);
		EXPECT_FALSE(font->GetAtlasTexture());
	}
	EXPECT_EQ(Font().GetName(), "Not Set");
}

// Glyph outlines overwritten inside an otherwise sound file still load, draw what they can and
// never crash; fonts load again after others were destroyed.
TEST_F(FontTest, DamagedOutlinesAndRepeatedLoads)
{
	std::vector<char> bytes = ReadFile(DejaVuSans);
	for (size_t i = bytes.size() / 3; i < bytes.size() / 3 + 40000; i += 7)
		bytes[i] = char(i * 31);
	for (size_t i = 12; i < 12 + 16 * 10; i++) // and part of the table directory
		bytes[i] = char(0xA5);
	WriteFile("Scrambled.ttf", bytes);
	{
		const Ref<Font> scrambled = Ref<Font>::Create("Scrambled.ttf");
		const Ref<Font> first = Ref<Font>::Create(DejaVuSans);
		EXPECT_FALSE(first->GetMSDFData().Glyphs.empty());
	}
	const Ref<Font> again = Ref<Font>::Create(DejaVuSans);
	EXPECT_NE(again->GetMSDFData().Geometry.GetGlyph('A'), nullptr);
	EXPECT_EQ(again->GetName(), "DejaVuSans");
}

TEST_F(FontTest, AtlasOfDejaVuSansIsASoundDistanceField)
{
	const Ref<Font> font = Ref<Font>::Create(DejaVuSans);
	const MSDFData& data = font->GetMSDFData();
	const FontGeometry& geometry = data.Geometry;

	// Every code point of U+0020..U+00FF that the font maps is there; the others are absent.
	FT_Library library;
	ASSERT_EQ(FT_Init_FreeType(&library), 0);
	FT_Face face;
	ASSERT_EQ(FT_New_Face(library, DejaVuSans, 0, &face), 0);
	size_t mapped = 0;
	for (uint32_t c = 0x20; c <= 0xFF; c++)
	{
		const bool has = FT_Get_Char_Index(face, c) != 0;
		mapped += has;
		EXPECT_EQ(geometry.GetGlyph(c) != nullptr, has) << c;
	}
	EXPECT_EQ(data.Glyphs.size(), mapped);
	EXPECT_GE(mapped, 190u);
	EXPECT_EQ(geometry.GetGlyph(0x20AC), nullptr); // the euro sign lies outside the set
	const FontMetrics& metrics = geometry.GetMetrics();
	EXPECT_NEAR(metrics.AscenderY - metrics.DescenderY, double(face->ascender - face->descender) / face->units_per_EM, 1e-9);
	EXPECT_NEAR(geometry.GetGlyph('A')->Advance, 1401.0 / 2048.0, 1e-9);

	// The atlas is a power-of-two square holding every inked glyph without overlap.
	std::vector<GlyphGeometry> glyphs = data.Glyphs;
	const uint32_t side = PackFontAtlas(glyphs, Font::AtlasScale, Font::AtlasPixelRange);
	EXPECT_EQ(side & (side - 1), 0u);
	EXPECT_LE(side, 1024u);
	std::vector<uint8_t> owner(size_t(side) * side, 0);
	for (const GlyphGeometry& glyph : glyphs)
	{
		EXPECT_EQ(glyph.Box.X, data.Glyphs[size_t(&glyph - glyphs.data())].Box.X);
		if (glyph.ShapeBounds.Empty())
			continue;
		ASSERT_GT(glyph.Box.Width, 0) << glyph.Codepoint;
		ASSERT_LE(uint32_t(glyph.Box.X + glyph.Box.Width), side);
		ASSERT_LE(uint32_t(glyph.Box.Y + glyph.Box.Height), side);
		for (int y = glyph.Box.Y; y < glyph.Box.Y + glyph.Box.Height; y++)
			for (int x = glyph.Box.X; x < glyph.Box.X + glyph.Box.Width; x++)
				EXPECT_EQ(owner[size_t(y) * side + size_t(x)]++, 0) << glyph.Codepoint;
	}
	// The worker pool changes nothing: outlines prepared and fields made on the caller alone
	// give the same bytes.
	// The atlas is drawn on the pool from the load on; a font let go before its atlas was taken
	// waits for the drawing, which reads its glyphs.
	ThreadPool::Start(7);
	const std::vector<uint8_t> field = GenerateFontAtlasField(data.Glyphs, side, side);
	const Ref<Font> pooled = Ref<Font>::Create(DejaVuSans);
	for (int i = 0; i < 4; i++)
		Ref<Font>::Create(DejaVuSans);
	EXPECT_EQ(pooled->GetAtlasTexture(), nullptr) << "no texture without a renderer";
	ThreadPool::Stop();
	EXPECT_EQ(GenerateFontAtlasField(data.Glyphs, side, side), field);
	EXPECT_EQ(GenerateFontAtlasField(pooled->GetMSDFData().Glyphs, side, side), field);

	// Per texel more than a texel away from every segment: the median is above one half inside
	// the outline's fill and below it outside. Per pixel of FreeType's rendering at 40 pixels per em: the field's
	// coverage (median >= 0.5, sampled bilinearly) agrees wherever the pixel is a pixel away
	// from the outline, and in few pixels along it.
	ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, FT_UInt(Font::AtlasScale)), 0);
	size_t wrongTexels = 0, texels = 0, inked = 0, mismatched = 0, farMismatches = 0;
	for (const GlyphGeometry& glyph : data.Glyphs)
	{
		const GlyphBox& box = glyph.Box;
		if (box.Width == 0)
			continue;
		for (int y = 0; y < box.Height; y++)
			for (int x = 0; x < box.Width; x++)
			{
				const glm::dvec2 p = (glm::dvec2(x, y) + 0.5) / box.Scale - box.Translate;
				const double distance = Msdf::SignedDistance(glyph.Shape, p) * box.Scale; // to the nearest segment
				const float median = Median(&field[((size_t(box.Y + y) * side) + size_t(box.X + x)) * 3]);
				texels++;
				const bool clear = std::abs(distance) > 1.0;
				if (clear && (median > 0.5f) != Msdf::IsInside(glyph.Shape, p))
					wrongTexels++;
			}

		ASSERT_EQ(FT_Load_Char(face, glyph.Codepoint, FT_LOAD_NO_HINTING | FT_LOAD_RENDER), 0);
		const FT_Bitmap& bitmap = face->glyph->bitmap;
		for (unsigned row = 0; row < bitmap.rows; row++)
			for (unsigned col = 0; col < bitmap.width; col++)
			{
				const bool reference = bitmap.buffer[row * unsigned(std::abs(bitmap.pitch)) + col] >= 128;
				const glm::dvec2 p((face->glyph->bitmap_left + int(col) + 0.5) / box.Scale, (face->glyph->bitmap_top - int(row) - 0.5) / box.Scale);
				const glm::dvec2 texel = (p + box.Translate) * box.Scale - 0.5;
				const bool drawn = SampleMedian(field, side, box, texel.x, texel.y) >= 0.5f;
				inked += reference;
				if (drawn != reference)
				{
					mismatched++;
					if (std::abs(Msdf::SignedDistance(glyph.Shape, p)) * box.Scale > 1.0)
						farMismatches++;
				}
			}
	}

	// The font builds its cedillas from two overlapping outlines: one outline around both is
	// left, and its field has no seam.
	for (uint32_t codepoint : { 0xC7u, 0xE7u })
	{
		const GlyphGeometry& glyph = *geometry.GetGlyph(codepoint);
		ASSERT_EQ(FT_Load_Char(face, codepoint, FT_LOAD_NO_SCALE), 0);
		EXPECT_EQ(face->glyph->outline.n_contours, 2) << codepoint;
		EXPECT_EQ(glyph.Shape.Contours.size(), 1u) << codepoint;
		const GlyphBox& box = glyph.Box;
		EXPECT_EQ(SeamTexels(glyph.Shape, &field[(size_t(box.Y) * side + size_t(box.X)) * 3], size_t(side) * 3, box.Width, box.Height, box.Scale,
					  box.Translate, box.Range),
			0u)
			<< codepoint;
	}
	FT_Done_Face(face);
	FT_Done_FreeType(library);
	const double fraction = double(mismatched) / double(inked);
	std::printf("atlas %ux%u, %zu glyphs; coverage mismatch %zu of %zu inked pixels (%.4f)\n", side, side, data.Glyphs.size(),
		mismatched, inked, fraction);
	EXPECT_EQ(wrongTexels, 0u) << "of " << texels;
	EXPECT_EQ(farMismatches, 0u);
	EXPECT_LT(fraction, 0.02);
}

TEST(MsdfTest, CornersKeepTheirChannelsApart)
{
	// A square: four corners, so every pair of neighbouring sides shares at most one channel.
	Msdf::Shape square;
	square.Contours.push_back({ { Msdf::EdgeSegment::Line({ 0, 0 }, { 0, 1 }), Msdf::EdgeSegment::Line({ 0, 1 }, { 1, 1 }),
		Msdf::EdgeSegment::Line({ 1, 1 }, { 1, 0 }), Msdf::EdgeSegment::Line({ 1, 0 }, { 0, 0 }) } });
	Msdf::ColorEdgesInkTrap(square, 3.0, 0);
	const auto& edges = square.Contours[0].Edges;
	for (size_t i = 0; i < edges.size(); i++)
	{
		const uint8_t shared = edges[i].Color & edges[(i + 1) % edges.size()].Color;
		EXPECT_TRUE(shared == Msdf::Red || shared == Msdf::Green || shared == Msdf::Blue) << i;
	}

	// Its field: the median keeps the corner sharp, the inside positive whichever way it winds.
	for (bool reversed : { false, true })
	{
		Msdf::Shape shape = square;
		if (reversed)
		{
			std::reverse(shape.Contours[0].Edges.begin(), shape.Contours[0].Edges.end());
			for (auto& edge : shape.Contours[0].Edges)
				edge.Reverse();
		}
		shape.OrientOutsideNegative();
		Msdf::FieldSettings settings;
		settings.Range = 0.25;
		settings.Scale = glm::dvec2(8.0);
		settings.Translate = glm::dvec2(0.25);
		std::vector<uint8_t> rgb(12 * 12 * 3);
		Msdf::GenerateMsdf(shape, settings, rgb.data(), 12, 12, 36);
		// Texel (2, 2) lies at (0.0625, 0.0625), inside near the corner; (1, 1) outside it.
		EXPECT_GT(Median(&rgb[(2 * 12 + 2) * 3]), 0.5f) << reversed;
		EXPECT_LT(Median(&rgb[(1 * 12 + 1) * 3]), 0.5f) << reversed;
		EXPECT_EQ(Median(&rgb[(6 * 12 + 6) * 3]), 1.0f) << reversed; // deeper inside than half the range
		EXPECT_GT(Msdf::SignedDistance(shape, { 0.5, 0.5 }), 0.0);
	}
}

// A plus sign drawn as two overlapping bars, and a bar folded over itself: the field is that of
// the one outline around what they fill, with no seam along the edges that run inside the fill,
// and continuous across them; whether the outline is resolved first or only the field takes the
// overlaps into account.
TEST(MsdfTest, OverlappingContoursMakeOneSeamlessField)
{
	using Msdf::EdgeSegment;
	const auto bar = [](double l, double b, double r, double t) {
		// Clockwise: the filled side on the right.
		return Msdf::Contour{ { EdgeSegment::Line({ l, b }, { l, t }), EdgeSegment::Line({ l, t }, { r, t }), EdgeSegment::Line({ r, t }, { r, b }),
			EdgeSegment::Line({ r, b }, { l, b }) } };
	};
	Msdf::Shape plus;
	plus.Contours = { bar(0, 1, 3, 2), bar(1, 0, 2, 3) };
	// One contour: the vertical bar, then a quadratic loop through the horizontal one and back.
	Msdf::Shape folded;
	folded.Contours = { { { EdgeSegment::Line({ 1, 0 }, { 1, 1 }), EdgeSegment::Line({ 1, 1 }, { 0, 1 }), EdgeSegment::Line({ 0, 1 }, { 0, 2 }),
		EdgeSegment::Line({ 0, 2 }, { 3, 2 }), EdgeSegment::Line({ 3, 2 }, { 3, 1 }), EdgeSegment::Quadratic({ 3, 1 }, { 2.5, 1 }, { 2, 1 }),
		EdgeSegment::Line({ 2, 1 }, { 1, 1 }), EdgeSegment::Line({ 1, 1 }, { 1, 3 }), EdgeSegment::Line({ 1, 3 }, { 2, 3 }),
		EdgeSegment::Line({ 2, 3 }, { 2, 0 }), EdgeSegment::Line({ 2, 0 }, { 1, 0 }) } } };

	for (const bool resolve : { false, true })
		for (const Msdf::Shape* outline : { &plus, &folded })
		{
			SCOPED_TRACE(std::string(resolve ? "resolved" : "as drawn") + (outline == &plus ? ", plus" : ", folded"));
			Msdf::Shape shape = *outline;
			if (resolve)
			{
				Msdf::ResolveOverlaps(shape);
				ASSERT_EQ(shape.Contours.size(), 1u);
				for (double y = 0.05; y < 3.0; y += 0.1)
					for (double x = 0.05; x < 3.0; x += 0.1)
						ASSERT_EQ(Msdf::IsInside(shape, { x, y }), Msdf::IsInside(*outline, { x, y })) << x << ", " << y;
			}
			else if (outline == &folded)
				continue; // one contour: only resolving the outline can tell its inner parts
			shape.Normalize();
			shape.OrientOutsideNegative();
			Msdf::ColorEdgesInkTrap(shape, 3.0, 0);
			Msdf::FieldSettings settings;
			settings.Range = 0.5;
			settings.Scale = glm::dvec2(8.0);
			settings.Translate = glm::dvec2(0.5);
			constexpr int Side = 32;
			std::vector<uint8_t> rgb(Side * Side * 3);
			Msdf::GenerateMsdf(shape, settings, rgb.data(), Side, Side, Side * 3);
			EXPECT_EQ(SeamTexels(shape, rgb.data(), Side * 3, Side, Side, 8.0, settings.Translate, settings.Range), 0u);

			// Along the row through the middle of the horizontal bar and the column through the
			// vertical one, a texel changes by at most one texel's distance.
			const float step = float(1.0 / 8.0 / settings.Range + 2.0 / 255.0);
			const int middle = int((1.5 + 0.5) * 8.0);
			for (int i = 5; i < Side - 6; i++)
			{
				EXPECT_LE(std::abs(Median(&rgb[(middle * Side + i) * 3]) - Median(&rgb[(middle * Side + i + 1) * 3])), step) << "row, texel " << i;
				EXPECT_LE(std::abs(Median(&rgb[(i * Side + middle) * 3]) - Median(&rgb[((i + 1) * Side + middle) * 3])), step) << "column, texel " << i;
			}
			// The notch between two arms is outside, the arms' ends inside.
			const auto at = [&](double x, double y) {
				const glm::ivec2 t = glm::ivec2((glm::dvec2(x, y) + settings.Translate) * 8.0);
				return Median(&rgb[(size_t(t.y) * Side + size_t(t.x)) * 3]);
			};
			EXPECT_LT(at(0.5, 0.5), 0.5f);
			EXPECT_GT(at(0.1, 1.5), 0.5f);
			EXPECT_GT(at(1.5, 2.9), 0.5f);
		}

	// An outline without overlaps stays as it is.
	Msdf::Shape square;
	square.Contours = { bar(0, 0, 1, 1) };
	Msdf::Shape same = square;
	Msdf::ResolveOverlaps(same);
	ASSERT_EQ(same.Contours.size(), 1u);
	ASSERT_EQ(same.Contours[0].Edges.size(), 4u);
	for (size_t i = 0; i < 4; i++)
		EXPECT_EQ(same.Contours[0].Edges[i].P[0], square.Contours[0].Edges[i].P[0]);
}

// FreeType 2.12 holds at most 32,767 points in an outline, so the heaviest glyph a font can give
// has about that many segments: left blank with one warning, while the others load as usual.
TEST_F(FontTest, GlyphPastTheSegmentCapIsLeftBlankWithOneWarningAndCostsLittle)
{
	WriteFile("Zigzag.ttf", ZigzagFont(32000));
	const auto seconds = [](const char* path) {
		double best = 1e9;
		for (int run = 0; run < 2; run++)
		{
			const auto start = std::chrono::steady_clock::now();
			Ref<Font> font = Ref<Font>::Create(path);
			best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
		}
		return best;
	};
	const double interfaceFont = seconds(RobotoRegular);
	const double zigzag = seconds("Zigzag.ttf");
	EXPECT_LT(zigzag, 3.0 * interfaceFont) << zigzag << " s against " << interfaceFont << " s";

	Testing::LogCapture log(Log::GetCoreLogger());
	const Ref<Font> font = Ref<Font>::Create("Zigzag.ttf");
	EXPECT_TRUE(log.Contains(spdlog::level::warn, "Font Zigzag.ttf: glyph U+0041 has 32000 outline segments (at most 512 are drawn), left blank"));
	EXPECT_EQ(log.Count("Zigzag.ttf"), 1u);
	const FontGeometry& geometry = font->GetMSDFData().Geometry;
	const GlyphGeometry* blank = geometry.GetGlyph('A');
	const GlyphGeometry* square = geometry.GetGlyph('B');
	ASSERT_NE(blank, nullptr);
	ASSERT_NE(square, nullptr);
	EXPECT_EQ(blank->Box.Width, 0);
	EXPECT_DOUBLE_EQ(blank->Advance, 0.5);
	EXPECT_GT(square->Box.Width, 20);
	EXPECT_GT(square->Box.Height, 20);
}
