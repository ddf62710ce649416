// The UI drawing's pixel cases: sliced and filled images and masks, drawn by the scene's overlay
// pass through the 2D renderer into the cases' 64 x 64 target.
#include "Renderer2DPixelCases.h"

#include "Content/Font.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "SceneDrawing/SceneRenderer.h"
#include "Renderer/Texture.h"
#include "Renderer2D/Renderer2D.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Zelvane::Testing::Renderer2DPixels {

namespace {

	const glm::vec4 Red(1, 0, 0, 1), Green(0, 1, 0, 1), Blue(0, 0, 1, 1);

	// An overlay canvas of constant scale over the target.
	struct OverlayUI
	{
		Ref<Scene> Owner = Ref<Scene>::Create();

		Entity Canvas(float scale)
		{
			Entity canvas = Owner->CreateEntity("Canvas");
			auto& component = canvas.AddComponent<CanvasComponent>();
			component.ScaleMode = 0;
			component.ScaleFactor = scale;
			return canvas;
		}

		// An element with its top-left corner at (x, y) canvas units, y down.
		Entity Element(const Entity& parent, const glm::vec4& rect)
		{
			Entity e = Owner->CreateEntity("Element");
			auto& r = e.AddComponent<RectTransformComponent>();
			r.AnchorMin = r.AnchorMax = r.Pivot = glm::vec2(0.0f);
			r.AnchoredPosition = { rect.x, rect.y };
			r.SizeDelta = { rect.z, rect.w };
			e.SetParent(parent);
			return e;
		}

		Entity Image(const Entity& parent, const glm::vec4& rect, const glm::vec4& color)
		{
			Entity e = Element(parent, rect);
			e.AddComponent<UIImageComponent>().Color = color;
			return e;
		}

		// The canvases drawn over the scene the case began, as the overlay pass draws them.
		void Draw()
		{
			Renderer2D::EndScene();
			SceneRenderer::RenderUI(*Owner, Size, Size, glm::mat4(1.0f), glm::mat4(1.0f), true, 0xFFFFFFFF);
			Renderer2D::BeginScene(glm::ortho(0.0f, float(Size), 0.0f, float(Size), -1.0f, 1.0f));
		}
	};

	// A box given in view pixels with y down, as the target's rows from the bottom count it.
	std::function<float(glm::vec2)> ViewBox(float left, float top, float right, float bottom)
	{
		const float y0 = float(Size) - bottom, y1 = float(Size) - top;
		return [=](glm::vec2 p) { return std::min({ p.x - left, right - p.x, p.y - y0, y1 - p.y }); };
	}

	std::function<glm::vec4(glm::vec2)> Plain(glm::vec4 color)
	{
		return [color](glm::vec2) { return color; };
	}

	int Id(const Entity& e) { return int(e.GetHandle()); }

	// 16 x 16 texels: a red border 4 wide round a green centre.
	Ref<Texture2D> BorderedTexture()
	{
		std::vector<uint32_t> texels(16 * 16);
		for (uint32_t y = 0; y < 16; ++y)
			for (uint32_t x = 0; x < 16; ++x)
			{
				const bool border = x < 4 || x >= 12 || y < 4 || y >= 12;
				texels[y * 16 + x] = border ? 0xFF0000FFu : 0xFF00FF00u; // RGBA8 little-endian
			}
		TextureSpecification nearest;
		nearest.Filter = 2;
		Ref<Texture2D> texture = Texture2D::Create(16, 16, nearest, {});
		texture->SetData(texels.data(), uint32_t(texels.size() * 4));
		return texture;
	}

}

void SlicedImagesKeepTheirBordersAtEverySize(PixelTarget& target)
{
	OverlayUI ui;
	const Ref<Texture2D> texture = BorderedTexture();
	struct Placed { Entity Image; glm::vec4 Rect; float Border; };
	std::vector<Placed> placed;
	const auto sliced = [&](const Entity& canvas, const glm::vec4& rect, float scale) {
		Entity e = ui.Image(canvas, rect, glm::vec4(1.0f));
		auto& image = e.GetComponent<UIImageComponent>();
		image.Type = 1;
		image.Border = glm::vec4(4.0f);
		image.TextureRef = texture;
		placed.push_back({ e, rect * scale, 4.0f * scale });
	};
	Entity unscaled = ui.Canvas(1.0f);
	sliced(unscaled, { 2, 2, 16, 16 }, 1.0f);
	sliced(unscaled, { 22, 2, 40, 24 }, 1.0f);
	sliced(ui.Canvas(2.0f), { 1, 15, 20, 12 }, 2.0f); // 40 x 24 pixels with borders 8 wide
	ui.Draw();

	std::vector<Shape> shapes;
	for (const Placed& p : placed)
	{
		const glm::vec4& r = p.Rect;
		shapes.push_back({ ViewBox(r.x, r.y, r.x + r.z, r.y + r.w), Plain(Red), Id(p.Image) });
		shapes.push_back({ ViewBox(r.x + p.Border, r.y + p.Border, r.x + r.z - p.Border, r.y + r.w - p.Border), Plain(Green), Id(p.Image) });
	}
	EXPECT_EQ(EndAndCompare(target, Shapes(shapes)), 0);
}

void FilledImagesCoverTheirFraction(PixelTarget& target)
{
	OverlayUI ui;
	Entity canvas = ui.Canvas(1.0f);
	const auto filled = [&](const glm::vec4& rect, int32_t method, int32_t origin, float amount, const glm::vec4& color) {
		Entity e = ui.Image(canvas, rect, color);
		auto& image = e.GetComponent<UIImageComponent>();
		image.Type = 2;
		image.FillMethod = method;
		image.FillOrigin = origin;
		image.FillAmount = amount;
		image.FillClockwise = false;
		return e;
	};
	Entity horizontal = filled({ 4, 4, 24, 12 }, 0, 0, 0.5f, Red);
	Entity vertical = filled({ 36, 4, 24, 24 }, 1, 0, 0.25f, Green);
	Entity radial = filled({ 4, 32, 28, 28 }, 2, 0, 0.25f, Blue); // from the bottom towards the right
	ui.Draw();
	EXPECT_EQ(EndAndCompare(target, Shapes({
		{ ViewBox(4, 4, 16, 16), Plain(Red), Id(horizontal) },
		{ ViewBox(36, 22, 60, 28), Plain(Green), Id(vertical) },
		{ ViewBox(18, 46, 32, 60), Plain(Blue), Id(radial) },
	})), 0);
}

void MasksShowOnlyTheIntersection(PixelTarget& target)
{
	OverlayUI ui;
	Entity canvas = ui.Canvas(1.0f);
	// One padded mask: the image shows inside (4, 4)..(28, 28) only.
	Entity padded = ui.Element(canvas, { 0, 0, 32, 32 });
	padded.AddComponent<UIRectMask2DComponent>().Padding = glm::vec4(4.0f); // left, bottom, right, top
	Entity single = ui.Image(padded, { -8, -8, 48, 48 }, Red);
	// Two nested masks: (36, 4)..(60, 28) and (44, 12)..(64, 36) meet in (44, 12)..(60, 28).
	Entity outer = ui.Element(canvas, { 36, 4, 24, 24 });
	outer.AddComponent<UIRectMask2DComponent>();
	Entity inner = ui.Element(outer, { 8, 8, 20, 24 });
	inner.AddComponent<UIRectMask2DComponent>();
	Entity nested = ui.Image(inner, { -20, -20, 60, 60 }, Green);
	ui.Draw();
	EXPECT_EQ(EndAndCompare(target, Shapes({
		{ ViewBox(4, 4, 28, 28), Plain(Red), Id(single) },
		{ ViewBox(44, 12, 60, 28), Plain(Green), Id(nested) },
	})), 0);
}

// A focused input field over an image: its text and its caret, a light line across the band
// from 0.15 to 0.85 of the field's height just after the last glyph, both over the image.
void AFocusedInputFieldShowsItsTextAndCaret(PixelTarget& target)
{
	OverlayUI ui;
	Entity canvas = ui.Canvas(1.0f);
	Entity field = ui.Image(canvas, { 4, 4, 56, 24 }, Blue);
	auto& input = field.AddComponent<UIInputFieldComponent>();
	auto& text = field.GetComponent<UITextComponent>();
	text.FontRef = Renderer2D::GetDefaultFont();
	text.Scaling = 16.0f;
	text.Anchor = 3; // middle left
	input.Text = text.Text = "ab";
	ui.Owner->SetFocusedInputField(field.GetUUID());
	ui.Draw();
	const Image image = target.EndAndRead();
	const auto at = [&](int x, int yDown) { return image.Colors[size_t(Size - 1 - yDown) * Size + size_t(x)]; };
	int caretColumn = -1;
	for (int x = 63; x >= 0 && caretColumn < 0; --x)
		if (at(x, 16).r > 0.9f && at(x, 16).g > 0.9f && at(x, 16).b > 0.9f)
			caretColumn = x;
	ASSERT_GE(caretColumn, 8) << "a light column inside the field";
	EXPECT_LT(caretColumn, 40) << "just after the two glyphs";
	EXPECT_GT(at(caretColumn, 9).r, 0.9f) << "the band's top";
	EXPECT_LT(at(caretColumn, 6).r, 0.1f) << "above the band: the image";
	EXPECT_GT(at(caretColumn + 6, 16).b, 0.9f) << "the image beside it";
}

// The 2D batch draws its glyphs after its quads, so an image after a label must end the batch;
// a label whose font gives no glyphs leaves nothing to end it for.
void AnImageAfterTextCoversItsGlyphs(PixelTarget& target)
{
	OverlayUI ui;
	Entity canvas = ui.Canvas(1.0f);
	auto& text = ui.Element(canvas, { 4, 12, 56, 48 }).AddComponent<UITextComponent>();
	text.FontRef = Renderer2D::GetDefaultFont();
	text.Scaling = 40.0f;
	text.Text = "HH";
	ui.Image(canvas, { 0, 8, 64, 56 }, Green);
	auto& glyphless = ui.Element(canvas, { 0, 0, 64, 8 }).AddComponent<UITextComponent>();
	glyphless.FontRef = Ref<Font>::Create();
	glyphless.Text = "Label";
	ui.Image(canvas, { 0, 0, 64, 8 }, Blue);
	ui.Draw();
	EXPECT_EQ(Renderer2D::GetStats().DrawCalls, 2u) << "the glyphs, then both images in one batch";
	const Image image = target.EndAndRead();
	int uncovered = 0;
	for (int yDown = 0; yDown < int(Size); ++yDown)
		for (int x = 0; x < int(Size); ++x)
		{
			const glm::vec4 expected = yDown < 8 ? Blue : Green;
			const glm::vec4 seen = image.Colors[size_t(Size - 1 - yDown) * Size + size_t(x)];
			uncovered += glm::any(glm::greaterThan(glm::abs(seen - expected), glm::vec4(0.05f))) ? 1 : 0;
		}
	EXPECT_EQ(uncovered, 0) << "no glyph shows through the image drawn after it";
}

}
