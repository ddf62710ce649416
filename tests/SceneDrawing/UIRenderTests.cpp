// Canvas and element drawing through a recording draw target.
#include "Scene/UITestSupport.h"

#include "Content/Font.h"
#include "SceneDrawing/SceneDrawingState.h"
#include "SceneDrawing/SceneRenderer.h"
#include "SceneDrawing/UIDrawTarget.h"
#include "SceneDrawing/UIElementDrawing.h"
#include "Utils/StringUtils.h"
#include "support/FakeDevice.h"
#include "support/ScopedRendererAPI.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <functional>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {

	// Records what the UI drawing asks for; texts measure 10 units per font-size unit and byte.
	class RecordingUITarget final : public UIDrawTarget
	{
	public:
		// SetScreenSpace leaves no trace and SetDepthTest goes to its own list, so neither has a
		// value here and neither can turn up in Ops().
		enum class Op { BeginScene, EndScene, BreakBatch, Clip, ClearClip, Quad, Triangle, Line, String };
		struct Call
		{
			// A call that carries no transform keeps the identity matrix, and one that carries no
			// colour keeps zero. Tests therefore read just the fields that the recorded kind fills
			// in.
			explicit Call(Op what, const glm::mat4& matrix = glm::mat4(1.0f), const glm::vec4& color = glm::vec4(0.0f))
				: What(what), Matrix(matrix), Color(color) {}

			Op What;
			glm::mat4 Matrix;
			glm::vec4 Color;
			// Filled by the textured DrawQuad alone. Triangles drop their texture coordinates, so
			// both stay zero for them.
			glm::vec2 UVMin = glm::vec2(0.0f), UVMax = glm::vec2(0.0f);
			glm::vec3 Points[3] = {};
			glm::ivec4 Clip = glm::ivec4(0);
			std::string Text;
			float FontSize = 0.0f;
			bool Textured = false;
		};

		// Construction makes this the current draw target, and destruction sets null instead of
		// the target that was there before. Keep one recorder alive at a time.
		RecordingUITarget() { UIDrawTarget::Set(this); }
		~RecordingUITarget() override { UIDrawTarget::Set(nullptr); }

		void SetScreenSpace(bool) override {}
		void SetDepthTest(bool enabled) override { DepthTests.push_back(enabled); }
		void BeginScene(const glm::mat4& viewProjection) override { Calls.emplace_back(Op::BeginScene, viewProjection); }
		void EndScene() override { Calls.emplace_back(Op::EndScene); }
		void BreakBatch() override { Calls.emplace_back(Op::BreakBatch); }
		// The rectangle is stored as x, y, width and height, unlike the hit list's ClipRect, which
		// holds two corners.
		void SetClipRect(int32_t x, int32_t y, int32_t width, int32_t height) override
		{
			Call call(Op::Clip);
			call.Clip = { x, y, width, height };
			Calls.push_back(call);
		}
		void ClearClipRect() override { Calls.emplace_back(Op::ClearClip); }
		void DrawQuad(const glm::mat4& transform, const glm::vec4& color, int) override { Calls.emplace_back(Op::Quad, transform, color); }
		void DrawQuad(const glm::mat4& transform, const Ref<Texture2D>&, const glm::vec2& uvMin, const glm::vec2& uvMax, const glm::vec4& color,
			int) override
		{
			Call call(Op::Quad, transform, color);
			call.UVMin = uvMin;
			call.UVMax = uvMax;
			call.Textured = true;
			Calls.push_back(call);
		}
		void DrawTriangle(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec2&, const glm::vec2&, const glm::vec2&,
			const Ref<Texture2D>&, const glm::vec4& color, int) override
		{
			Call call(Op::Triangle);
			call.Color = color;
			call.Points[0] = p0;
			call.Points[1] = p1;
			call.Points[2] = p2;
			Calls.push_back(call);
		}
		void DrawLine(const glm::vec3& p0, const glm::vec3& p1, const glm::vec4& color, int) override
		{
			Call call(Op::Line);
			call.Points[0] = p0;
			call.Points[1] = p1;
			call.Color = color;
			Calls.push_back(call);
		}
		void DrawString(const std::string& text, const Ref<Font>&, const glm::mat4& transform, const TextParams& params, int) override
		{
			Call call(Op::String, transform, params.Color);
			call.Text = text;
			call.FontSize = params.FontSize;
			Calls.push_back(call);
		}
		// The width is the byte count times the font size, so ten bytes at size 25 measure 250.
		// The text is also logged, which lets a test see exactly which prefixes the drawing code
		// measured.
		float MeasureText(const std::string& text, const Ref<Font>&, const TextParams& params) override
		{
			Measured.push_back(text);
			return float(text.size()) * params.FontSize;
		}
		// Reports a single line whatever the width, so the height equals the font size. Nothing is
		// added to Measured here.
		glm::vec2 MeasureTextWrapped(const std::string& text, const Ref<Font>&, const TextParams& params) override
		{
			return { float(text.size()) * params.FontSize, params.FontSize };
		}

		// Returns copies in call order, so a result taken before Calls.clear() stays valid
		// afterwards.
		std::vector<Call> Of(Op op) const
		{
			std::vector<Call> calls;
			for (const Call& call : Calls)
				if (call.What == op)
					calls.push_back(call);
			return calls;
		}
		std::vector<Op> Ops() const
		{
			std::vector<Op> ops;
			for (const Call& call : Calls)
				ops.push_back(call.What);
			return ops;
		}

		std::vector<Call> Calls;
		std::vector<bool> DepthTests;
		std::vector<std::string> Measured;
	};

	// A texture with a chosen size, needed because slicing turns borders given in texels into
	// texture coordinates by dividing by width and height.
	class SizedTexture : public FakeTexture2D
	{
	public:
		SizedTexture(uint32_t width, uint32_t height) : m_Width(width), m_Height(height) {}
		uint32_t GetWidth() const override { return m_Width; }
		uint32_t GetHeight() const override { return m_Height; }

	private:
		uint32_t m_Width, m_Height;
	};

	// A quad's centre and size in the 2D scene.
	glm::vec4 QuadBox(const glm::mat4& m) { return { m[3].x, m[3].y, glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])) }; }

	struct UIDrawing : ::testing::Test
	{
		UIScene UI;
		// Declared after UI, so the recorder is destroyed and uninstalled before the scene goes
		// away.
		RecordingUITarget Target;
		ScopedRendererAPI API{ RendererAPIType::OpenGL };

		// This flag lives outside the fixture. If one test ended on a text, the next could start
		// with an extra BreakBatch before its first image.
		void SetUp() override { UITextDrawnSinceImage() = false; }

		// An overlay canvas at scale 1 holding an image stretched over the whole view.
		Entity ConstantCanvas(int32_t renderMode = 0, int32_t sortOrder = 0)
		{
			Entity canvas = UI.Canvas(renderMode, sortOrder);
			// The default canvas lays out at a 1920x1080 reference. Mode 0 keeps one layout unit
			// equal to one view pixel, so expected boxes can be written as plain numbers.
			canvas.GetComponent<CanvasComponent>().ScaleMode = 0;
			return canvas;
		}
		// Several tests give each image its own grey level and read the red channel back from the
		// recorded quads, which makes the colour an identity tag.
		Entity Image(const Entity& parent, const glm::vec2& position, const glm::vec2& size, const glm::vec4& color = glm::vec4(1.0f))
		{
			Entity e = UI.Element("Image", parent, size);
			auto& rect = e.GetComponent<RectTransformComponent>();
			// With anchors and pivot at zero, the position is the offset of the image's top-left
			// corner from the parent's top-left corner, y pointing down. Drawn quads have y
			// pointing up: a 100x50 image at the origin of a 100 high view is centred at y 75.
			rect.AnchorMin = rect.AnchorMax = rect.Pivot = glm::vec2(0.0f);
			rect.AnchoredPosition = position;
			e.AddComponent<UIImageComponent>().Color = color;
			return e;
		}
	};
}

TEST_F(UIDrawing, CanvasesDrawInSortOrderEachAsItsOwnScene)
{
	// Created as 2, -1, 0, so neither creation order nor its reverse gives the expected -1, 0, 2.
	// The sort order doubles as the colour, so the list of reds is the draw order.
	for (int32_t order : { 2, -1, 0 })
		Image(ConstantCanvas(0, order), { 0, 0 }, { 10, 10 }, glm::vec4(float(order)));
	SceneRenderer::RenderOverlayUI(*UI.Owner, 800, 600);
	std::vector<float> drawn;
	for (const auto& quad : Target.Of(RecordingUITarget::Op::Quad))
		drawn.push_back(quad.Color.r);
	EXPECT_EQ(drawn, std::vector<float>({ -1.0f, 0.0f, 2.0f }));
	EXPECT_EQ(Target.Of(RecordingUITarget::Op::BeginScene).size(), 3u);

	Target.Calls.clear();
	SceneRenderer::RenderOverlayUI(*UI.Owner, 0, 600);
	EXPECT_TRUE(Target.Calls.empty()) << "a view without area draws no UI";
}

TEST_F(UIDrawing, ScaleWithTheViewLaysOutAtTheReferenceSize)
{
	Entity canvas = UI.Canvas();
	Entity full = Image(canvas, { 0, 0 }, { 0, 0 });
	auto& rect = full.GetComponent<RectTransformComponent>();
	// AnchorMin stays 0 and the size is 0, so the rectangle stretches over the whole canvas and
	// its size shows the layout size directly.
	rect.AnchorMax = glm::vec2(1.0f);
	SceneRenderer::RenderOverlayUI(*UI.Owner, 960, 540);
	// A 960x540 view is half the reference, so the scale is 0.5. RectSize stays in layout units at
	// 1920x1080, while ScreenRect is multiplied down to 960x540.
	EXPECT_EQ(rect.RectSize, glm::vec2(1920.0f, 1080.0f));
	EXPECT_EQ(rect.ScreenRect, glm::vec4(0.0f, 0.0f, 960.0f, 540.0f));
	// The hit list is filled by the same render call and holds view pixels, not layout units.
	ASSERT_EQ(UI.Owner->UI.HitRects.size(), 1u);
	EXPECT_EQ(UI.Owner->UI.HitRects[0].ScreenRect, glm::vec4(0.0f, 0.0f, 960.0f, 540.0f));
}

TEST_F(UIDrawing, EachPassDrawsItsModesAndTheScenePassHonoursTheLayerMask)
{
	// Mode 7 is no known mode. It is expected to fall in with mode 0 in the overlay pass rather
	// than vanish from both passes.
	for (int32_t mode : { 0, 1, 2, 7 })
		Image(ConstantCanvas(mode), { 0, 0 }, { 10, 10 }, glm::vec4(float(mode)));
	const glm::mat4 projection = glm::perspective(1.0f, 1.5f, 0.1f, 100.0f);
	// Runs one pass from an empty record and returns the modes that drew, read from the colours.
	const auto modesDrawn = [&](bool overlay, uint32_t mask) {
		Target.Calls.clear();
		SceneRenderer::RenderUI(*UI.Owner, 600, 400, projection, projection, overlay, mask);
		std::vector<float> modes;
		for (const auto& quad : Target.Of(RecordingUITarget::Op::Quad))
			modes.push_back(quad.Color.r);
		// Sorted because this test asks which canvases draw, not in what order.
		std::sort(modes.begin(), modes.end());
		return modes;
	};
	EXPECT_EQ(modesDrawn(true, 0xFFFFFFFF), std::vector<float>({ 0.0f, 7.0f }));
	EXPECT_EQ(modesDrawn(false, 0xFFFFFFFF), std::vector<float>({ 1.0f, 2.0f }));
	// The layer is a bit index into the mask. Layer 3 is matched against 1u << 3, which is 8, so
	// the first mask below lacks just that bit and the second holds nothing else.
	for (EntityId canvas : UI.Owner->Registry.ViewOf<CanvasComponent>())
		UI.Owner->Registry.Get<IDComponent>(canvas).Layer = 3;
	EXPECT_TRUE(modesDrawn(false, ~(1u << 3)).empty());
	EXPECT_EQ(modesDrawn(false, 1u << 3), std::vector<float>({ 1.0f, 2.0f }));
}

TEST_F(UIDrawing, TheOverlayIsFlippedOnDirect3D12Only)
{
	Image(ConstantCanvas(), { 0, 0 }, { 10, 10 });
	for (RendererAPIType api : { RendererAPIType::OpenGL, RendererAPIType::Vulkan, RendererAPIType::DirectX12 })
	{
		// Overrides the fixture's OpenGL setting for one turn of the loop.
		ScopedRendererAPI scoped(api);
		Target.Calls.clear();
		SceneRenderer::RenderOverlayUI(*UI.Owner, 800, 600);
		const bool flipped = api == RendererAPIType::DirectX12;
		// Swapping bottom and top turns the picture over: y = 0 lands at -1 in clip space with the
		// plain projection and at +1 with the flipped one.
		const glm::mat4 expected = flipped ? glm::ortho(0.0f, 800.0f, 600.0f, 0.0f, -1.0f, 1.0f) : glm::ortho(0.0f, 800.0f, 0.0f, 600.0f, -1.0f, 1.0f);
		ASSERT_FALSE(Target.Of(RecordingUITarget::Op::BeginScene).empty());
		EXPECT_EQ(Target.Of(RecordingUITarget::Op::BeginScene)[0].Matrix, expected) << int(api);
		// The flip flag and the hit list pointer are shared scene state that must be back at rest
		// after the pass. A flag left on would turn over a later pass, and a pointer left set
		// would let that pass add hits.
		EXPECT_FALSE(SceneDrawingState::Of(*UI.Owner).UIFlipY);
		EXPECT_EQ(SceneDrawingState::Of(*UI.Owner).UIHitList, nullptr);
	}
}

TEST_F(UIDrawing, SlicedBordersShrinkToFitAndKeepTheirTextureCoordinates)
{
	Entity image = Image(ConstantCanvas(), { 0, 0 }, { 20, 40 });
	auto& component = image.GetComponent<UIImageComponent>();
	component.Type = 1;
	// Left and right borders of 16 need 32 units but the image is 20 wide, so both shrink by 20/32
	// to 10. Top and bottom need 16 of 40 and keep their 8, which leaves 24 for the middle row.
	component.Border = { 16, 8, 16, 8 };
	component.TextureRef = Ref<SizedTexture>::Create(64, 32);
	SceneRenderer::RenderOverlayUI(*UI.Owner, 100, 100);
	const auto quads = Target.Of(RecordingUITarget::Op::Quad);
	// Two columns of three rows. The cells come column by column from the top, so 0 to 2 are the
	// left column and 3 to 5 the right one.
	ASSERT_EQ(quads.size(), 6u) << "no centre column is left";
	EXPECT_NEAR(QuadBox(quads[0].Matrix).z, 10.0f, 1e-4f);
	EXPECT_NEAR(QuadBox(quads[3].Matrix).z, 10.0f, 1e-4f);
	EXPECT_NEAR(QuadBox(quads[0].Matrix).w, 8.0f, 1e-4f) << "the top row keeps its border";
	EXPECT_NEAR(QuadBox(quads[1].Matrix).w, 24.0f, 1e-4f);
	// The top-left cell takes the texture's top-left corner: u 0..16/64, v 1-8/32..1.
	EXPECT_EQ(quads[0].UVMin, glm::vec2(0.0f, 0.75f));
	// Texture coordinates come from the full border of 16, not the shrunken 10: 16/64 = 0.25.
	EXPECT_EQ(quads[0].UVMax, glm::vec2(0.25f, 1.0f));
	// The last cell is the bottom right one, reaching u = 1 and v = 8/32 = 0.25.
	EXPECT_EQ(quads[5].UVMax, glm::vec2(1.0f, 0.25f));

	component.TextureRef = nullptr;
	Target.Calls.clear();
	SceneRenderer::RenderOverlayUI(*UI.Owner, 100, 100);
	EXPECT_TRUE(Target.Of(RecordingUITarget::Op::Quad).empty()) << "a sliced image needs its texture";
}

TEST_F(UIDrawing, FilledImagesCoverTheirFraction)
{
	Entity image = Image(ConstantCanvas(), { 0, 0 }, { 100, 50 });
	auto& component = image.GetComponent<UIImageComponent>();
	component.Type = 2;
	// Method 2 fills radially, as a fan of triangles around the centre whose outer points lie on
	// the rectangle's edge.
	component.FillMethod = 2;
	component.FillAmount = 0.25f;
	component.FillClockwise = false;
	SceneRenderer::RenderOverlayUI(*UI.Owner, 200, 100);
	const auto triangles = Target.Of(RecordingUITarget::Op::Triangle);
	// A quarter turn takes 16 triangles, so each one spans 90/16 = 5.625 degrees.
	ASSERT_EQ(triangles.size(), 16u);
	// The image covers y 50 to 100 in the y-up scene of a 100 high view, so its centre is at 75,
	// its bottom at 50 and its right edge at x 100.
	const glm::vec3 centre(50.0f, 75.0f, 0.0f);
	EXPECT_NEAR(glm::distance(triangles[0].Points[0], centre), 0.0f, 1e-4f);
	EXPECT_NEAR(glm::distance(triangles[0].Points[1], glm::vec3(50.0f, 50.0f, 0.0f)), 0.0f, 1e-3f) << "starts at the bottom";
	EXPECT_GT(triangles[0].Points[2].x, 50.0f) << "counter-clockwise goes right from the bottom";
	EXPECT_NEAR(glm::distance(triangles[15].Points[2], glm::vec3(100.0f, 75.0f, 0.0f)), 0.0f, 1e-3f) << "a quarter ends at the right";

	// Method 0 fills sideways from the left or, with origin 1, from the right. Method 1 fills
	// upwards from the bottom or, with origin 1, down from the top. A quarter from the right is 25
	// wide and centred at 100 - 12.5 = 87.5. The amount 1.5 is clamped to 1 and gives the full
	// box.
	const struct { int32_t Method; int32_t Origin; float Amount; glm::vec4 Box; } fills[] = {
		{ 0, 0, 0.25f, { 12.5f, 75.0f, 25.0f, 50.0f } },
		{ 0, 1, 0.25f, { 87.5f, 75.0f, 25.0f, 50.0f } },
		{ 1, 0, 1.5f, { 50.0f, 75.0f, 100.0f, 50.0f } },
		{ 1, 1, 0.5f, { 50.0f, 87.5f, 100.0f, 25.0f } },
		{ 1, 0, 0.5f, { 50.0f, 62.5f, 100.0f, 25.0f } },
	};
	for (const auto& fill : fills)
	{
		component.FillMethod = fill.Method;
		component.FillOrigin = fill.Origin;
		component.FillAmount = fill.Amount;
		Target.Calls.clear();
		SceneRenderer::RenderOverlayUI(*UI.Owner, 200, 100);
		const auto quads = Target.Of(RecordingUITarget::Op::Quad);
		ASSERT_EQ(quads.size(), 1u);
		const glm::vec4 box = QuadBox(quads[0].Matrix);
		for (int i = 0; i < 4; ++i)
			EXPECT_NEAR(box[i], fill.Box[i], 1e-4f) << fill.Method << "/" << fill.Origin << "/" << fill.Amount;
	}
}

TEST_F(UIDrawing, NestedMasksClipToTheIntersectionAndRecordIt)
{
	Entity canvas = ConstantCanvas();
	Entity outer = Image(canvas, { 0, 0 }, { 100, 100 });
	outer.AddComponent<UIRectMask2DComponent>().Padding = { 10, 0, 0, 0 }; // left 10
	Entity inner = Image(outer, { 50, 50 }, { 100, 100 });
	inner.AddComponent<UIRectMask2DComponent>();
	Entity leaf = Image(inner, { 0, 0 }, { 200, 200 });
	SceneRenderer::RenderOverlayUI(*UI.Owner, 400, 400);

	const auto& hits = UI.Owner->UI.HitRects;
	ASSERT_EQ(hits.size(), 3u);
	// A mask clips its children and not its own image, so the outer image has no clip and the
	// inner one is clipped by the outer mask alone.
	EXPECT_FALSE(hits[0].Clip);
	// ClipRect holds two corners, minimum then maximum. The padded outer mask runs from x 10 to
	// 100, so the third number is the right edge and not the width of 90.
	EXPECT_EQ(hits[1].ClipRect, glm::vec4(10, 0, 100, 100));
	EXPECT_TRUE(hits[2].Clip);
	EXPECT_EQ(hits[2].Entity, leaf.GetHandle());
	// The outer mask covers 10 to 100 across and 0 to 100 down, the inner one 50 to 150 both ways.
	// They share 50 to 100.
	EXPECT_EQ(hits[2].ClipRect, glm::vec4(50, 50, 100, 100));
	const auto clips = Target.Of(RecordingUITarget::Op::Clip);
	ASSERT_EQ(clips.size(), 2u);
	// The same overlap as in the hit list, now as position and size: starting at 50 and 50 wide.
	EXPECT_EQ(clips.back().Clip, glm::ivec4(50, 50, 50, 50));

	// The world pass clips nothing.
	Target.Calls.clear();
	canvas.GetComponent<CanvasComponent>().RenderMode = 2;
	SceneRenderer::RenderUI(*UI.Owner, 400, 400, glm::mat4(1.0f), glm::mat4(1.0f), false, 0xFFFFFFFF);
	EXPECT_TRUE(Target.Of(RecordingUITarget::Op::Clip).empty());
	// All three images still draw, which shows that the missing clips do not come from a pass that
	// skipped the canvas.
	EXPECT_EQ(Target.Of(RecordingUITarget::Op::Quad).size(), 3u);
}

TEST_F(UIDrawing, InvisibleSubtreesRotationAndScaleAboutThePivot)
{
	Entity canvas = ConstantCanvas();
	Entity hidden = Image(canvas, { 0, 0 }, { 10, 10 });
	Image(hidden, { 0, 0 }, { 10, 10 });
	hidden.GetComponent<RectTransformComponent>().Visible = false;
	Entity rotated = Image(canvas, { 100, 100 }, { 20, 20 });
	// With a centred pivot, the position 100,100 is the middle of the image, which covers 90 to
	// 110 on both axes.
	rotated.GetComponent<RectTransformComponent>().Pivot = glm::vec2(0.5f);
	rotated.GetComponent<RectTransformComponent>().Rotation = 90.0f;
	Entity child = Image(rotated, { 0, 0 }, { 10, 10 });
	SceneRenderer::RenderOverlayUI(*UI.Owner, 400, 400);
	const auto quads = Target.Of(RecordingUITarget::Op::Quad);
	ASSERT_EQ(quads.size(), 2u) << "the hidden image and its child draw nothing";
	// The first matrix column is the image's x axis scaled by its width of 20. Pointing to -20 in
	// the y-up scene means it now runs down the view.
	EXPECT_NEAR(quads[0].Matrix[0].y, -20.0f, 1e-4f) << "turned a quarter clockwise on the view";
	// Rotation is not handed down to children, whereas the scale tested below is.
	EXPECT_NEAR(quads[1].Matrix[0].y, 0.0f, 1e-4f) << "the child stays upright";

	Target.Calls.clear();
	rotated.GetComponent<RectTransformComponent>().Rotation = 0.0f;
	// The scale is read from the TransformComponent, while the rotation comes from the
	// RectTransformComponent.
	rotated.GetComponent<TransformComponent>().Scale = { 2.0f, 2.0f, 1.0f };
	SceneRenderer::RenderOverlayUI(*UI.Owner, 400, 400);
	EXPECT_EQ(rotated.GetComponent<RectTransformComponent>().ScreenRect, glm::vec4(80, 80, 40, 40)) << "doubled about its centre";
	// Unscaled, the child starts at 90, which is 10 before the parent's pivot at 100. Doubling
	// gives 20 before it, so 80, and its size goes from 10 to 20.
	EXPECT_EQ(child.GetComponent<RectTransformComponent>().ScreenRect, glm::vec4(80, 80, 20, 20)) << "the child doubled about the same centre";
}

// The drawing keeps each canvas's elements from frame to frame; every change between two frames
// shows in the second, and none reads a component that moved or went.
TEST_F(UIDrawing, TheNextFrameShowsHierarchyAndComponentChanges)
{
	Entity canvas = ConstantCanvas();
	// Sort order 1 draws this canvas after the first one, whatever elements move between them.
	Entity other = ConstantCanvas(0, 1);
	Entity a = Image(canvas, { 0, 0 }, { 10, 10 }, glm::vec4(1.0f));
	Entity b = Image(canvas, { 0, 0 }, { 10, 10 }, glm::vec4(2.0f));
	// Starts without an image, so the group itself adds no quad until the third step gives it one.
	Entity group = UI.Element("Group", canvas, { 50, 50 });
	Entity c = Image(group, { 0, 0 }, { 10, 10 }, glm::vec4(3.0f));
	EntityRegistry& registry = UI.Owner->Registry;

	// The steps build on each other, so their order matters and none can be run alone. Drawn lists
	// the red channels in draw order, a parent before its children: once the group has colour 4,
	// it comes ahead of its children 3 and 2.
	const struct
	{
		const char* Change;
		std::function<void()> Apply;
		std::vector<float> Drawn;
	} frames[] = {
		{ "first frame", [] {}, { 1, 2, 3 } },
		{ "moved into the group, after its child", [&] { b.SetParent(group); }, { 1, 3, 2 } },
		{ "an image added to the group", [&] { group.AddComponent<UIImageComponent>().Color = glm::vec4(4.0f); }, { 1, 4, 3, 2 } },
		{ "an image removed: the last one takes its place in the pool", [&] { registry.Remove<UIImageComponent>(a.GetHandle()); }, { 4, 3, 2 } },
		{ "a child destroyed", [&] { UI.Owner->DestroyEntity(c); }, { 4, 2 } },
		{ "the group made inactive", [&] { group.GetComponent<IDComponent>().Active = false; }, {} },
		{ "active again, and its child moved to the later canvas", [&] {
			 // The group is switched back on in the same step that takes its child away, so one
			 // frame has to pick up both an activity change and a move between canvases.
			 group.GetComponent<IDComponent>().Active = true;
			 b.SetParent(other);
		 }, { 4, 2 } },
		{ "the image moved back in front", [&] { a.SetParent(other); a.AddComponent<UIImageComponent>().Color = glm::vec4(1.0f); b.SetParent(other, true); }, { 4, 1, 2 } },
	};
	for (const auto& frame : frames)
	{
		frame.Apply();
		Target.Calls.clear();
		SceneRenderer::RenderOverlayUI(*UI.Owner, 400, 400);
		std::vector<float> drawn;
		for (const auto& quad : Target.Of(RecordingUITarget::Op::Quad))
			drawn.push_back(quad.Color.r);
		EXPECT_EQ(drawn, frame.Drawn) << frame.Change;
	}
}

TEST_F(UIDrawing, TextBestFitAndTheBatchBreakAfterText)
{
	Entity canvas = ConstantCanvas();
	Entity label = Image(canvas, { 0, 0 }, { 250, 100 });
	// The label carries both an image and a text, and the image is drawn first so that the text
	// lies over it.
	auto& text = label.AddComponent<UITextComponent>();
	text.FontRef = Ref<Font>::Create();
	text.Text = "0123456789"; // 10 units wide per size unit
	text.BestFit = true;
	Image(canvas, { 0, 0 }, { 10, 10 });
	SceneRenderer::RenderOverlayUI(*UI.Owner, 400, 400);
	const auto strings = Target.Of(RecordingUITarget::Op::String);
	ASSERT_EQ(strings.size(), 1u);
	// Ten bytes measure ten times the font size, so the width of 250 allows 25. The height of 100
	// would allow more and does not limit it.
	EXPECT_EQ(strings[0].FontSize, 25.0f) << "the largest size that fits 250";
	using Op = RecordingUITarget::Op;
	// The break comes between the label's string and the next image's quad, so that quad is not
	// merged into the batch begun before the text and still draws over it.
	const std::vector<Op> expected = { Op::BeginScene, Op::ClearClip, Op::Quad, Op::String, Op::ClearClip, Op::BreakBatch, Op::Quad, Op::EndScene };
	EXPECT_EQ(Target.Ops(), expected);

	// A width of 50 would need size 5, but the minimum of 10 wins. Limits given in reverse still
	// yield the 25 that fits. A NaN minimum with a huge maximum ends at the cap of 4096, and
	// negative limits end at the floor of 1.
	const struct { float Min; float Max; glm::vec2 Box; float Size; } fits[] = {
		{ 10, 40, { 50, 100 }, 10 },
		{ 40, 10, { 250, 100 }, 25 },
		{ std::numeric_limits<float>::quiet_NaN(), 1e30f, { 1e9f, 1e9f }, 4096 },
		{ -5, -1, { 250, 100 }, 1 },
	};
	for (const auto& fit : fits)
		EXPECT_EQ(BestFitFontSize(text.Text, text.FontRef, {}, fit.Min, fit.Max, fit.Box), fit.Size) << fit.Min << ".." << fit.Max;
}

TEST_F(UIDrawing, InputFieldPlaceholderSelectionAndCaretOnCharacterBoundaries)
{
	Entity field = Image(ConstantCanvas(), { 0, 0 }, { 200, 40 });
	auto& input = field.AddComponent<UIInputFieldComponent>();
	// The text component is not added here: adding the input field brings it along.
	auto& text = field.GetComponent<UITextComponent>();
	text.FontRef = Ref<Font>::Create();
	// At this size one byte measures one unit, so the caret's x equals the number of bytes in
	// front of it.
	text.Scaling = 1.0f;
	text.Anchor = 3; // middle left
	// An empty text makes the field draw its placeholder, in the placeholder's own grey.
	text.Text = "";
	SceneRenderer::RenderOverlayUI(*UI.Owner, 400, 400);
	auto strings = Target.Of(RecordingUITarget::Op::String);
	ASSERT_EQ(strings.size(), 1u);
	EXPECT_EQ(strings[0].Text, "Enter text...");
	EXPECT_EQ(strings[0].Color, glm::vec4(0.55f, 0.55f, 0.55f, 0.75f));

	// The literal is split because a hex escape takes in every hex digit that follows, and b is
	// one. Joined up, the last escape would swallow it.
	text.Text = "a\xC3\xA9" "b"; // 4 bytes, 3 characters
	input.Text = text.Text;
	input.IsFocused = true;
	input.CaretPosition = 2; // inside the two bytes of é
	// Lies past the 4 bytes of text, so it has to be limited to the end. The selection then runs
	// from byte 1 to byte 4.
	input.SelectionAnchor = 99;
	Target.Calls.clear();
	Target.Measured.clear();
	SceneRenderer::RenderOverlayUI(*UI.Owner, 400, 400);
	const auto lines = Target.Of(RecordingUITarget::Op::Line);
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_EQ(lines[0].Points[0].x, 1.0f) << "the caret moves back before the é";
	EXPECT_EQ(Target.Of(RecordingUITarget::Op::Triangle).size(), 2u) << "the selection band";
	// Measuring a prefix cut at byte 2 would hand the font half a character. Only the text before
	// the caret and the whole text may appear.
	for (const std::string& measured : Target.Measured)
		EXPECT_TRUE(measured == "a" || measured == text.Text) << measured;

	// Byte 2 is the second half of a two-byte character, so the result steps back to its first
	// byte at 1. An offset at the end stays put, and one beyond the end, such as 9 in a text of 2,
	// becomes the length.
	EXPECT_EQ(Utils::Utf8SequenceStart("a\xC3\xA9", 2), 1u);
	EXPECT_EQ(Utils::Utf8SequenceStart("a\xC3\xA9", 3), 3u);
	EXPECT_EQ(Utils::Utf8SequenceStart("\xF0\x9F\x98\x80", 3), 0u);
	EXPECT_EQ(Utils::Utf8SequenceStart("ab", 9), 2u);
}

TEST(UIDrawingHelpers, EdgePointsAndRectPoints)
{
	// The arguments are the angle, the half extents and the centre. Angle 0 points right, so x is
	// 10 + 50 = 60 and y stays at the centre's 10.
	const glm::vec2 edge = PointOnRectEdge(0.0f, { 50.0f, 25.0f }, { 10.0f, 10.0f });
	EXPECT_NEAR(edge.x, 60.0f, 1e-4f);
	EXPECT_NEAR(edge.y, 10.0f, 1e-4f);
	EXPECT_EQ(PointOnRectEdge(1.0f, { 0.0f, 0.0f }, { 3.0f, 4.0f }), glm::vec2(3.0f, 4.0f)) << "no extent: the centre";
	// The view height turns y over: 20 from the top of a 100 high view is 80 in the y-up scene.
	EXPECT_EQ(TransformRectPoint(glm::mat4(1.0f), 100.0f, 5.0f, 20.0f), glm::vec3(5.0f, 80.0f, 0.0f));
}
