// Text layout and drawing, read from the text vertex array the batch fills (no GPU needed).
#include "support/FakeDevice.h"
#include "support/ScopedRendererAPI.h"

#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "SceneDrawing/SceneRenderer.h"
#include "Content/Font.h"
#include "Renderer2D/Renderer2D.h"
#include "Renderer2D/Renderer2DData.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

using namespace Zelvane;
using Testing::FakeTexture2D;

namespace {
	// Glyph shapes, metrics and kerning are all taken from this file, so the tests need it at this
	// path.
	constexpr const char* DejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

	// DejaVu Sans with a stand-in atlas texture (1 x 1, so texture coordinates read as atlas texels).
	class TestFont : public Font
	{
	public:
		// With withAtlas false the glyph data is loaded but the atlas is null, the state
		// AFontWithoutAtlasDrawsNothingAndMeasuresZero checks. A narrow set of ranges keeps fonts
		// small where a test needs many of them.
		explicit TestFont(bool withAtlas = true, const std::vector<uint32_t>& ranges = CharacterRanges())
		{
			Load(DejaVuSans, ranges);
			GetAtlasTexture(); // the drawn atlas, replaced here
			m_AtlasTexture = withAtlas ? Ref<Texture2D>(Ref<FakeTexture2D>::Create("Atlas")) : nullptr;
		}
	};

	// One drawn glyph. V points into the batch's vertex array and is no copy, so it has to be read
	// before the batch starts over and its vertices are overwritten.
	struct Quad
	{
		glm::vec2 Min, Max; // of the unsheared glyph box
		const TextVertex* V;
	};

	// Each test gets a freshly started renderer on fake device objects with a scene already open.
	// DrawString then only fills the text vertex array, which Draw reads back as quads, and the
	// small helpers work out the expected positions from the font's own metrics.
	class TextLayoutTest : public ::testing::Test
	{
	protected:
		// Loading the font is the slow part, so the suite shares one. Tests must leave it
		// unchanged.
		static void SetUpTestSuite() { s_Font = Ref<TestFont>::Create(); }
		static void TearDownTestSuite() { s_Font = nullptr; }

		void SetUp() override
		{
			Renderer2D::Init();
			Renderer2DData& data = Renderer2D::GetData();
			// The fakes go in after Init so that they take the place of whatever it set up.
			data.CommandBuffer = Ref<Testing::FakeCommandBuffer>::Create();
			data.WhiteTexture = Ref<FakeTexture2D>::Create("White");
			// Slot 0 refers to the white texture as well, so both have to be replaced together.
			data.TextureSlots[0] = data.WhiteTexture;
			// Every entry of the ring is replaced, because a test may begin more than one scene
			// and so move past the first entry.
			for (uint32_t i = 0; i < Renderer2D::CameraRingSize; i++)
			{
				data.CameraUniformBuffers[i] = Ref<Testing::FakeUniformBuffer>::Create(80);
				data.LightUniformBuffers[i] = Ref<Testing::FakeUniformBuffer>::Create(1552);
			}
			Renderer2D::BeginScene(glm::mat4(1.0f));
			// At size 2 a result that left out the font size would be wrong by a factor of two,
			// which size 1 would hide.
			Params.FontSize = 2.0f;
		}
		void TearDown() override
		{
			Renderer2D::EndScene();
			Renderer2D::Shutdown();
		}

		const FontGeometry& Geometry() const { return s_Font->GetMSDFData().Geometry; }
		// The font size spans the height from descender to ascender. With an ascender of 0.9 and a
		// descender of -0.3 this is 1 / 1.2 = 0.833, so at size 2 S() is 1.667 and Ascent() 1.5.
		// S() and the helpers built on it read Params on every call and follow a changed font
		// size.
		float Scale() const { return float(1.0 / (Geometry().GetMetrics().AscenderY - Geometry().GetMetrics().DescenderY)); }
		float S() const { return Params.FontSize * Scale(); }
		float LineHeight() const { return S() * float(Geometry().GetMetrics().LineHeight); }
		float Ascent() const { return S() * float(Geometry().GetMetrics().AscenderY); }
		// The plain advance, without Params.Kerning, pair kerning or the extra width of bold.
		float Advance(char32_t c) const { return S() * float(Geometry().GetGlyph(c)->Advance); }

		// Remembers where the vertex array ended before the call and returns what was added, four
		// vertices per glyph. This holds only while the string fits the current batch: a flush
		// moves the pointer back, and the result then no longer describes the text.
		std::vector<Quad> Draw(const std::string& text, const glm::mat4& transform = glm::mat4(1.0f))
		{
			Renderer2DData& data = Renderer2D::GetData();
			const TextVertex* begin = data.TextVertexBufferPtr;
			Renderer2D::DrawString(text, s_Font, transform, Params, -1);
			std::vector<Quad> quads;
			for (const TextVertex* v = begin; v < data.TextVertexBufferPtr; v += 4)
				quads.push_back({ glm::vec2(v[0].Position.x, v[0].Position.y), glm::vec2(v[2].Position.x, v[2].Position.y), v });
			return quads;
		}

		// Where the glyph of c starts its line: its quad's left edge minus its left plane bound.
		float PenX(const Quad& q, char32_t c) const
		{
			double l, b, r, t;
			Geometry().GetGlyph(c)->GetQuadPlaneBounds(l, b, r, t);
			return q.Min.x - S() * float(l);
		}
		// The vertical counterpart of PenX. The bottom plane bound is negative for a glyph that
		// reaches below the baseline, so the baseline then lies above Min.y.
		float Baseline(const Quad& q, char32_t c) const
		{
			double l, b, r, t;
			Geometry().GetGlyph(c)->GetQuadPlaneBounds(l, b, r, t);
			return q.Min.y - S() * float(b);
		}

		static inline Ref<TestFont> s_Font;
		TextParams Params;
	};
}

TEST_F(TextLayoutTest, OneGlyphsQuadTexelsAndVertexFields)
{
	Params.Color = { 0.1f, 0.2f, 0.3f, 0.4f };
	const glm::mat4 transform = glm::translate(glm::mat4(1.0f), { 5.0f, 6.0f, 7.0f });
	const auto quads = Draw("A", transform);
	ASSERT_EQ(quads.size(), 1u);
	const GlyphGeometry& a = *Geometry().GetGlyph('A');
	double l, b, r, t, al, ab, ar, at;
	a.GetQuadPlaneBounds(l, b, r, t);
	a.GetQuadAtlasBounds(al, ab, ar, at);
	const float y = -Ascent();
	// Bottom left, top left, top right, bottom right, with uvs in the same order. The block hangs
	// from the anchor, so the baseline is one ascent below it.
	const glm::vec3 corners[4] = { { S() * l, S() * b + y, 0 }, { S() * l, S() * t + y, 0 }, { S() * r, S() * t + y, 0 }, { S() * r, S() * b + y, 0 } };
	const glm::vec2 uvs[4] = { { al, ab }, { al, at }, { ar, at }, { ar, ab } };
	for (int i = 0; i < 4; i++)
	{
		const TextVertex& v = quads[0].V[i];
		EXPECT_NEAR(v.Position.x, corners[i].x + 5.0f, 1e-5f) << i;
		EXPECT_NEAR(v.Position.y, corners[i].y + 6.0f, 1e-5f) << i;
		EXPECT_NEAR(v.Position.z, 7.0f, 1e-6f);
		EXPECT_NEAR(v.TexCoord.x, uvs[i].x, 1e-4f) << i;
		EXPECT_NEAR(v.TexCoord.y, uvs[i].y, 1e-4f) << i;
		EXPECT_EQ(v.Color, Params.Color);
		EXPECT_EQ(v.TexIndex, 0.0f);
		EXPECT_EQ(v.EntityID, -1);
	}
	EXPECT_EQ(Renderer2D::GetData().TextIndexCount, 6u);
	// Text glyphs are not counted among the quads.
	EXPECT_EQ(Renderer2D::GetStats().QuadCount, 0u);

	// The empty string draws nothing and takes no slot; both measures are zero.
	Renderer2D::NextBatch();
	EXPECT_TRUE(Draw("").empty());
	// NextBatch has set the count of used slots back to zero, so zero here means the empty string
	// claimed none.
	EXPECT_EQ(Renderer2D::GetData().FontAtlasSlotIndex, 0u);
	EXPECT_EQ(Renderer2D::MeasureText("", s_Font, Params), 0.0f);
	EXPECT_EQ(Renderer2D::MeasureTextWrapped("", s_Font, Params), glm::vec2(0.0f));
}

TEST_F(TextLayoutTest, WrappingAtTheLastSpaceAndOverlongWords)
{
	std::vector<TextGlyph> glyphs;
	std::vector<Renderer2D::TextLine> lines;
	// Runs decoding, tag parsing and line breaking with the Params of the moment and returns each
	// line's first glyph and glyph count. It also leaves lines filled, so the checks after a call
	// can look at widths and sizes.
	const auto layout = [&](const std::string& text) {
		Renderer2D::BuildTextRuns(Renderer2D::DecodeUtf8(text), Params, glyphs);
		Renderer2D::LayoutTextLines(glyphs, Geometry(), Scale(), Params, lines);
		std::vector<std::pair<uint64_t, uint64_t>> spans;
		for (const auto& line : lines)
			spans.emplace_back(line.Start, line.Count);
		return spans;
	};
	using Spans = std::vector<std::pair<uint64_t, uint64_t>>;

	const auto width = [&](const char* text) { return Renderer2D::MeasureText(text, s_Font, Params); };
	EXPECT_EQ(layout("aaa bbb ccc"), (Spans{ { 0, 11 } })); // no width: never wraps
	EXPECT_NEAR(lines[0].Width, width("aaa bbb ccc"), 1e-4f);
	// "ccc" would reach past the width, "bbb" not: the break is at the last space, which is dropped.
	Params.MaxWidth = width("aaa bbb ") + 0.01f;
	// The first line holds glyphs 0 to 6. Glyph 7 is the dropped space, so the second starts at 8,
	// and the first line's width does not include that space either.
	EXPECT_EQ(layout("aaa bbb ccc"), (Spans{ { 0, 7 }, { 8, 3 } }));
	EXPECT_NEAR(lines[0].Width, width("aaa bbb"), 1e-4f);
	EXPECT_NEAR(lines[1].Width, width("ccc"), 1e-4f);
	// MeasureText does not wrap, so it can be used here while the previous MaxWidth is still set.
	Params.MaxWidth = width("a bb");
	// "a" is glyph 0, the b's are 2 to 26 and "c" is 28; the spaces at 1 and 27 belong to no line.
	// A word too long for the width gets a line of its own and is never split.
	EXPECT_EQ(layout("a bbbbbbbbbbbbbbbbbbbbbbbbb c"), (Spans{ { 0, 1 }, { 2, 25 }, { 28, 1 } })); // the long word overflows
	EXPECT_EQ(layout("bbbbbbbbbbbbbbbbbbbbbbbbb"), (Spans{ { 0, 25 } }));
	Params.MaxWidth = 0.0f;

	// Two newlines in a row: an empty line of the base size. A larger glyph raises its line.
	Params.RichText = true;
	// Tags take no glyph index but newlines do: a is 0, the newlines are 1 and 2, and b is 3. The
	// middle line therefore starts at 2 with a count of zero.
	EXPECT_EQ(layout("a\n\n<size=5>b</size>"), (Spans{ { 0, 1 }, { 2, 0 }, { 3, 1 } }));
	EXPECT_EQ(lines[1].Size, 2.0f);
	EXPECT_EQ(lines[1].Width, 0.0f);
	EXPECT_EQ(lines[2].Size, 5.0f);

	// Baselines drawn one line height apart, the first an ascent below the anchor.
	const auto quads = Draw("x\ny\n\nz");
	// Newlines produce no quad, so quads[2] is the z on the fourth line, three line heights below
	// the first.
	ASSERT_EQ(quads.size(), 3u);
	EXPECT_NEAR(Baseline(quads[0], 'x'), -Ascent(), 1e-4f);
	EXPECT_NEAR(Baseline(quads[1], 'y'), -Ascent() - LineHeight(), 1e-4f);
	EXPECT_NEAR(Baseline(quads[2], 'z'), -Ascent() - 3 * LineHeight(), 1e-4f);
	EXPECT_NEAR(PenX(quads[2], 'z'), 0.0f, 1e-5f);

	// Extra line spacing, and the wrapped size that measures it.
	Params.LineSpacing = 0.5f;
	// Two lines have one gap between them. The spacing is added as it stands, 0.5 and not 0.5
	// times the font size, and the width is that of the wider line.
	const glm::vec2 size = Renderer2D::MeasureTextWrapped("ab\nabc", s_Font, Params);
	EXPECT_NEAR(size.x, Renderer2D::MeasureText("abc", s_Font, Params), 1e-5f);
	EXPECT_NEAR(size.y, 2 * LineHeight() + 0.5f, 1e-5f);
	// MeasureText knows no lines: the newline adds nothing and the widths on both sides of it add
	// up.
	EXPECT_NEAR(Renderer2D::MeasureText("ab\nabc", s_Font, Params),
		Renderer2D::MeasureText("ab", s_Font, Params) + Renderer2D::MeasureText("abc", s_Font, Params), 1e-5f);
}

TEST_F(TextLayoutTest, HeightLimitKeepsTheFirstLine)
{
	// A line is drawn only if it fits whole, except the first, which is drawn even in half a
	// line's height. At 2.5 line heights two lines fit, and a limit of zero means no limit.
	Params.MaxHeight = LineHeight() * 0.5f;
	EXPECT_EQ(Draw("a\nb\nc").size(), 1u);
	Params.MaxHeight = LineHeight() * 2.5f;
	EXPECT_EQ(Draw("a\nb\nc").size(), 2u);
	Params.MaxHeight = 0.0f;
	EXPECT_EQ(Draw("a\nb\nc").size(), 3u);
	EXPECT_NEAR(Renderer2D::MeasureTextWrapped("a\nb\nc", s_Font, Params).y, 3 * LineHeight(), 1e-5f);
}

TEST_F(TextLayoutTest, AnchorsPlaceTheBlock)
{
	const float wide = Renderer2D::MeasureText("wide", s_Font, Params);
	const float ab = Renderer2D::MeasureText("ab", s_Font, Params);

	// A bottom anchor puts the last baseline at y = 0 and lets descenders hang below it, so the
	// first of two lines sits one line height up. Quads 0 and 1 are "ab"; "wide" starts at quad 2.
	Params.Anchor = uint32_t(TextAnchor::BottomRight);
	auto quads = Draw("ab\nwide");
	ASSERT_EQ(quads.size(), 6u);
	EXPECT_NEAR(PenX(quads[0], 'a'), -ab, 1e-4f); // each line ends at x = 0
	EXPECT_NEAR(PenX(quads[2], 'w'), -wide, 1e-4f);
	EXPECT_NEAR(Baseline(quads[2], 'w'), 0.0f, 1e-4f); // the last baseline at y = 0
	EXPECT_NEAR(Baseline(quads[0], 'a'), LineHeight(), 1e-4f);

	Params.Anchor = uint32_t(TextAnchor::MiddleCenter);
	quads = Draw("wide");
	EXPECT_NEAR(PenX(quads[0], 'w'), -wide * 0.5f, 1e-4f);
	// For a single line, halfway between the top anchor's baseline at -Ascent() and the bottom
	// anchor's at 0.
	EXPECT_NEAR(Baseline(quads[0], 'w'), -Ascent() * 0.5f, 1e-4f);

	Params.Anchor = uint32_t(TextAnchor::TopCenter);
	quads = Draw("ab\nwide");
	EXPECT_NEAR(PenX(quads[0], 'a'), -ab * 0.5f, 1e-4f);
	EXPECT_NEAR(Baseline(quads[0], 'a'), -Ascent(), 1e-4f);
}

TEST_F(TextLayoutTest, KerningSpacingBoldItalicAndMissingGlyphs)
{
	// Font kerning: a pair the font kerns measures apart from its two advances.
	const GlyphGeometry& a = *Geometry().GetGlyph('A');
	const GlyphGeometry& v = *Geometry().GetGlyph('V');
	const double pair = Geometry().GetKerning(a, v);
	// Needed for the checks below to mean anything: with a pair value of zero they would pass even
	// if kerning were ignored.
	ASSERT_LT(pair, 0.0) << "DejaVu Sans kerns A and V";
	EXPECT_NEAR(Renderer2D::MeasureText("AV", s_Font, Params), Advance('A') + Advance('V') + S() * float(pair), 1e-5f);
	// The order of the pair matters, so V before A is looked up and measured separately.
	EXPECT_NEAR(Renderer2D::MeasureText("VA", s_Font, Params) - Advance('A') - Advance('V'),
		S() * float(Geometry().GetKerning(v, a)), 1e-5f);
	auto quads = Draw("AV");
	EXPECT_NEAR(PenX(quads[1], 'V'), Advance('A') + S() * float(pair), 1e-4f);

	// Extra spacing on every glyph, and an inline quad leaves its gap.
	Params.Kerning = 0.25f;
	Params.RichText = true;
	quads = Draw("x<quad width=3>x");
	ASSERT_EQ(quads.size(), 2u);
	// The inline quad is 3 font sizes wide, 3 * 2 = 6, and emits no vertices. The spacing of 0.25
	// follows both the x and the inline quad, which adds 0.5.
	EXPECT_NEAR(PenX(quads[1], 'x') - PenX(quads[0], 'x'), Advance('x') + 0.25f + 3 * 2.0f + 0.25f, 1e-4f);
	Params.Kerning = 0.0f;

	// Bold: slot + 32 and a wider advance; here the font is in slot 3.
	Renderer2D::NextBatch();
	std::vector<Ref<TestFont>> others;
	for (int i = 0; i < 3; i++)
	{
		// The value packs 'a' into both halves, 0x00610061, a range of that one letter. The three
		// fonts take slots 0 to 2, which leaves slot 3 for s_Font.
		others.push_back(Ref<TestFont>::Create(true, std::vector<uint32_t>{ 'a' | ('a' << 16) }));
		Renderer2D::DrawString("a", others.back(), glm::mat4(1.0f), Params, -1);
	}
	quads = Draw("<b>x</b>x");
	ASSERT_EQ(quads.size(), 2u);
	// There are 32 slots, so adding 32 marks bold without clashing with a plain slot: 3 + 32 = 35
	// for the bold x and 3 for the plain one, both from the same atlas.
	EXPECT_EQ(quads[0].V[0].TexIndex, 35.0f);
	EXPECT_EQ(quads[1].V[0].TexIndex, 3.0f);
	// Bold widens the advance by 0.03 of the font size, here 2 * 0.03 = 0.06.
	EXPECT_NEAR(PenX(quads[1], 'x'), Advance('x') + 2.0f * 0.03f, 1e-4f);

	// Italic: corners sheared by 0.2 of their height above (or below) the baseline.
	quads = Draw("<i>g</i>");
	const TextVertex* c = quads[0].V;
	const float baseline = -Ascent();
	// Both side edges lean alike: a glyph box 1.5 high has its top 0.3 further right than its
	// bottom.
	EXPECT_NEAR(c[1].Position.x - c[0].Position.x, (c[1].Position.y - c[0].Position.y) * 0.2f, 1e-5f);
	EXPECT_NEAR(c[2].Position.x - c[3].Position.x, (c[2].Position.y - c[3].Position.y) * 0.2f, 1e-5f);
	double l, b, r, t;
	Geometry().GetGlyph('g')->GetQuadPlaneBounds(l, b, r, t);
	// The g is chosen because it reaches below the baseline. A corner 0.4 below it moves 0.08 to
	// the left, which shows that the shear turns about the baseline and not about the bottom of
	// the box.
	EXPECT_NEAR(c[0].Position.x, S() * float(l) + (c[0].Position.y - baseline) * 0.2f, 1e-5f);
	EXPECT_LT(c[0].Position.y, baseline); // below the baseline: shifted left
	EXPECT_LT(c[0].Position.x, S() * float(l));

	// A character outside the set draws the font's '?', and advances like it.
	const auto euro = Draw("\xE2\x82\xAC" "a");
	// The euro sign's three UTF-8 bytes decode to one character. Its literal is split before the
	// "a" because a hex escape takes every hex digit that follows, and "a" is one.
	const auto question = Draw("?a");
	ASSERT_EQ(euro.size(), 2u);
	for (int i = 0; i < 4; i++)
	{
		EXPECT_EQ(euro[0].V[i].Position, question[0].V[i].Position);
		EXPECT_EQ(euro[0].V[i].TexCoord, question[0].V[i].TexCoord);
	}
	EXPECT_NEAR(PenX(euro[1], 'a'), Advance('?'), 1e-5f);
}

TEST_F(TextLayoutTest, FullBatchesAndFullAtlasSlotsStartANewBatch)
{
	Renderer2DData& data = Renderer2D::GetData();
	// 33 fonts: the 33rd starts a new batch and takes slot 0.
	std::vector<Ref<TestFont>> fonts;
	for (int i = 0; i < 33; i++)
		fonts.push_back(Ref<TestFont>::Create(true, std::vector<uint32_t>{ 'a' | ('a' << 16) }));
	// Each font has its own atlas, so these 32 strings fill every slot with one glyph each.
	for (int i = 0; i < 32; i++)
		Renderer2D::DrawString("a", fonts[size_t(i)], glm::mat4(1.0f), Params, -1);
	EXPECT_EQ(data.FontAtlasSlotIndex, 32u);
	EXPECT_EQ(data.TextIndexCount, 32u * 6);
	// An atlas that already has a slot is found again, so even with all slots taken this neither
	// flushes nor claims another.
	Renderer2D::DrawString("a", fonts[0], glm::mat4(1.0f), Params, -1); // already in a slot
	EXPECT_EQ(data.FontAtlasSlotIndex, 32u);
	Renderer2D::DrawString("a", fonts[32], glm::mat4(1.0f), Params, -1);
	EXPECT_EQ(data.FontAtlasSlotIndex, 1u);
	EXPECT_EQ(data.FontAtlasSlots[0].Raw(), fonts[32]->GetAtlasTexture().Raw());
	// Only the glyph from the 33rd font is pending; the 33 before it went out with the flush.
	EXPECT_EQ(data.TextIndexCount, 6u);

	// The 20,001st glyph of a batch flushes the pending text and continues in slot 0.
	Renderer2D::NextBatch();
	Renderer2D::DrawString("a", fonts[1], glm::mat4(1.0f), Params, -1);
	const std::string many(20000, 'x');
	// With the "a" already pending, the first 19,999 x's fill the batch to 20,000 glyphs. The last
	// one starts a new batch, where s_Font moves from slot 1 to slot 0 and one glyph, six indices,
	// is left. Draw's return value is of no use after that flush and is ignored.
	Draw(many);
	EXPECT_EQ(data.TextIndexCount, 6u);
	EXPECT_EQ(data.FontAtlasSlotIndex, 1u);
	EXPECT_EQ(data.FontAtlasSlots[0].Raw(), s_Font->GetAtlasTexture().Raw());
	EXPECT_EQ(data.TextVertexBufferBase[0].TexIndex, 0.0f);
	// The pen carries on across the flush: the remaining x stands after 19,999 advances, not at
	// the start of the line. PenX reads only Min, so the other fields can stay empty.
	EXPECT_NEAR(PenX({ glm::vec2(data.TextVertexBufferBase[0].Position), {}, nullptr }, 'x'), 19999 * Advance('x'), 2.0f); // float sums over 20,000 advances
}

TEST_F(TextLayoutTest, AFontWithoutAtlasDrawsNothingAndMeasuresZero)
{
	const Ref<Font> noAtlas = Ref<TestFont>::Create(false);
	const Ref<Font> none;
	// Covers a font that has no atlas and a null font reference with the same checks.
	for (const Ref<Font>* font : { &noAtlas, &none })
	{
		Renderer2D::DrawString("abc", *font, glm::mat4(1.0f), Params, -1);
		EXPECT_EQ(Renderer2D::MeasureText("abc", *font, Params), 0.0f);
		EXPECT_EQ(Renderer2D::MeasureTextWrapped("abc", *font, Params), glm::vec2(0.0f));
	}
	EXPECT_EQ(Renderer2D::GetData().TextIndexCount, 0u);
	EXPECT_EQ(Renderer2D::GetData().FontAtlasSlotIndex, 0u);
	// A font whose file does not exist can still be created and passed to DrawString; it simply
	// leaves the batch empty.
	const Ref<Font> missing = Ref<Font>::Create("NoSuchFont.ttf");
	Renderer2D::DrawString("abc", missing, glm::mat4(1.0f), Params, -1);
	EXPECT_EQ(Renderer2D::GetData().TextIndexCount, 0u);
}

namespace {
	// A shader that reports itself compiled and does nothing when bound. It lets the text batch be
	// submitted without a GPU, since text is drawn only with a compiled shader.
	class CompiledShader : public Shader
	{
	public:
		CompiledShader() { Compiled = true; }
		void Bind() const override {}
		void Unbind() const override {}
		const std::string& GetName() const override { return m_Name; }
		const std::string& GetFilePath() const override { return m_Name; }
		const ShaderReflection& GetReflection() const override { return m_Reflection; }

	private:
		std::string m_Name = "Text";
		ShaderReflection m_Reflection;
	};
}

// The scene's 2D passes draw enabled, visible text components with a font, without entity ids.
TEST_F(TextLayoutTest, SceneTextComponentsDrawWithoutEntityIds)
{
	// The fixture's scene is closed first because RenderScene2D draws in a scene of its own. The
	// one begun at the end of the test gives TearDown's EndScene a scene to end.
	Renderer2D::EndScene();
	Renderer2DData& data = Renderer2D::GetData();
	// By the time RenderScene2D returns, the batch has been flushed, so the vertices are read from
	// the bytes this fake buffer was given.
	const Ref<Testing::FakeVertexBuffer> uploads = Ref<Testing::FakeVertexBuffer>::Create();
	data.TextVertexBuffer = uploads;
	data.TextShader = Ref<CompiledShader>::Create();

	const Ref<Scene> scene = Ref<Scene>::Create();
	const auto add = [&](const char* text, bool enabled, bool font, uint32_t layer) {
		Entity entity = scene->CreateEntity(text);
		entity.GetComponent<IDComponent>().Layer = layer;
		entity.GetComponent<TransformComponent>().Translation = { 10.0f, 0.0f, 0.0f };
		TextComponent& component = entity.AddComponent<TextComponent>();
		component.Text = text;
		component.Enabled = enabled;
		component.FontRef = font ? Ref<Font>(s_Font) : nullptr;
		component.Color = { 1, 0, 0, 1 };
		component.Scaling = 3.0f;
		component.Anchor = int32_t(TextAnchor::TopLeft);
	};
	add("ab", true, true, 0);
	add("c", false, true, 0);
	add("d", true, false, 0);
	add("e", true, true, 5);
	// Every layer bit is set except bit 5, which hides "e".
	scene->RenderLayerMask = ~(1u << 5);
	SceneRenderer::RenderScene2D(*scene, glm::mat4(1.0f), glm::mat4(1.0f), glm::vec3(0.0f));

	// Two glyphs of four vertices: only "ab" gets through. "c" is disabled, "d" has no font and
	// "e" is on the masked layer.
	ASSERT_EQ(uploads->Bytes.size(), 2 * 4 * sizeof(TextVertex));
	const auto* vertices = reinterpret_cast<const TextVertex*>(uploads->Bytes.data());
	double l, b, r, t;
	Geometry().GetGlyph('a')->GetQuadPlaneBounds(l, b, r, t);
	// Scaling, 3 here, takes the place of the font size, and the translation of 10 moves the top
	// left anchor.
	const float s = 3.0f * Scale();
	EXPECT_NEAR(vertices[0].Position.x, 10.0f + s * float(l), 1e-4f);
	for (int i = 0; i < 8; i++)
	{
		EXPECT_EQ(vertices[i].EntityID, -1);
		EXPECT_EQ(vertices[i].Color, glm::vec4(1, 0, 0, 1));
	}
	Renderer2D::BeginScene(glm::mat4(1.0f));
}
