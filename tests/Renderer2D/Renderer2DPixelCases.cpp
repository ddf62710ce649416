/*
 * Draws small scenes through Renderer2D and checks the result pixel by pixel, both colour and
 * entity ID. A case draws between BeginCaseScene, which opens the pass and clears the target, and
 * EndAndCompare, which reads the image back and asks an expectation function about each pixel
 * centre. Shapes builds most expectations from signed distances in pixels, so pixels close to an
 * edge are left out rather than guessed. The cases then check the renderer's statistics, which
 * show how the drawing was batched. The renderer's state is shared and outlives a single draw, so
 * cases set back the modes they change.
 */
#include "Renderer2DPixelCases.h"

#include "Content/Material.h"
#include "Scene/Components/RenderComponents.h"
#include "Renderer/RenderPass.h"
#include "Renderer2D/Renderer2D.h"
#include "Renderer2D/Renderer2DData.h"
#include "Renderer/Texture.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace Zelvane::Testing::Renderer2DPixels {

namespace fs = std::filesystem;

namespace {
	// Largest allowed difference per colour channel, on a scale where 1.0 is full intensity.
	// Entity IDs get no tolerance and must match exactly.
	constexpr float Tolerance = 0.02f;

	// Signed distance to a convex polygon given counter-clockwise: positive inside.
	float ConvexDistance(const std::vector<glm::vec2>& corners, glm::vec2 p)
	{
		float distance = 1e9f;
		for (size_t i = 0; i < corners.size(); i++)
		{
			const glm::vec2 a = corners[i], b = corners[(i + 1) % corners.size()];
			// Unit length makes the result below a distance in pixels. Two equal neighbouring
			// corners would give a zero-length edge and a NaN here.
			const glm::vec2 edge = glm::normalize(b - a);
			// The cross product of the unit edge and the vector from a to p is the distance to the
			// edge's line, positive on its left. For the edge (0, 0) to (10, 0) and p = (5, 3) it
			// is 1 * 3 - 0 * 5 = 3. The smallest value over the edges decides, so one negative
			// edge puts p outside. Clockwise corners would turn the signs round.
			distance = std::min(distance, edge.x * (p.y - a.y) - edge.y * (p.x - a.x));
		}
		return distance;
	}

	// Corners of the unit quad around the origin after the transform, in the counter-clockwise
	// order that ConvexDistance needs. A transform that mirrors, such as one with a single
	// negative scale, would reverse that order.
	std::vector<glm::vec2> QuadCorners(const glm::mat4& transform)
	{
		std::vector<glm::vec2> corners;
		for (glm::vec2 c : { glm::vec2(-0.5f, -0.5f), glm::vec2(0.5f, -0.5f), glm::vec2(0.5f, 0.5f), glm::vec2(-0.5f, 0.5f) })
			corners.push_back(glm::vec2(transform * glm::vec4(c, 0.0f, 1.0f)));
		return corners;
	}

	// The GLSL smoothstep curve on the CPU. With edges 0 and 0.5, x = 0.125 gives t = 0.25 and a
	// result of 0.0625 * 2.5 = 0.156. The edges must differ, or the division is by zero; the
	// circle case calls it only with a fade above zero.
	float SmoothStep(float edge0, float edge1, float x)
	{
		const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
		return t * t * (3.0f - 2.0f * t);
	}

	// Each texel is one 32-bit value with red in the lowest byte and alpha in the highest, so
	// 0xFF0000FF is opaque red. The list must hold width * height values, because the upload size
	// in bytes is taken from the list and not from the dimensions.
	Ref<Texture2D> MakeTexture(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels)
	{
		TextureSpecification nearest;
		nearest.Filter = 2;
		Ref<Texture2D> texture = Texture2D::Create(width, height, nearest, {});
		texture->SetData(texels.data(), uint32_t(texels.size() * 4));
		return texture;
	}

	// Corners and colour are captured by value, so the shape stays valid after the caller's
	// arguments are gone.
	Shape ConvexShape(std::vector<glm::vec2> corners, glm::vec4 color, int id)
	{
		return { [corners](glm::vec2 p) { return ConvexDistance(corners, p); }, [color](glm::vec2) { return color; }, id };
	}
}

void InitRenderer2D(const char* folder)
{
	// The renderer reads its shaders relative to the working folder.
	const fs::path previous = fs::current_path();
	const fs::path shaders = fs::path(folder) / "Assets/Shaders";
	// Existing folders are accepted and the copies below overwrite, so the same folder can be used
	// again.
	fs::create_directories(shaders);
	// Every 2D shader, also those made at their first use.
	for (const fs::directory_entry& entry : fs::directory_iterator(ZV_ENGINE_SHADERS))
		if (entry.path().filename().string().starts_with("Renderer2D_"))
			fs::copy_file(entry.path(), shaders / entry.path().filename(), fs::copy_options::overwrite_existing);
	// The default font, as the build copies it beside the player.
	const fs::path fonts = fs::path(folder) / "Assets/Fonts/DejaVu";
	fs::create_directories(fonts);
	fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", fonts / "DejaVuSans.ttf", fs::copy_options::overwrite_existing);
	// The switch comes after all the copying, since a relative folder would otherwise resolve
	// against itself. The earlier working folder is put back once Init has returned.
	fs::current_path(folder);
	Renderer2D::Init();
	fs::current_path(previous);
}

// The attachment order is a contract with the shaders: output location 0 is the colour and
// location 1 the integer entity ID. The float colour format also keeps values between 8-bit steps.
Ref<Framebuffer> CreateTarget()
{
	return Framebuffer::Create({ Size, Size, { FramebufferTextureFormat::RGBA16F, FramebufferTextureFormat::RED_INTEGER, FramebufferTextureFormat::DEPTH32F } });
}

void BeginCaseScene(const Ref<CommandBuffer>& commands, const Ref<Framebuffer>& target)
{
	RenderPassSpecification pass;
	pass.TargetFramebuffer = target;
	pass.AttachmentClearColors = { Background };
	commands->BeginRenderPass(RenderPass::Create(pass));
	// -1 marks a pixel that no entity covers. The pass is given a clear colour for the colour
	// attachment only, so the IDs are cleared here, after the pass has begun.
	target->ClearAttachment(1, -1);
	// Zeroed before the drawing starts, so the counts a case checks are its own.
	Renderer2D::ResetStats();
	// Without the depth test a later draw covers an earlier one, which is the rule Shapes assumes.
	Renderer2D::SetDepthTest(false);
	// One world unit is one pixel and the origin is the bottom left corner, so cases can give
	// positions directly in pixels.
	Renderer2D::BeginScene(glm::ortho(0.0f, float(Size), 0.0f, float(Size), -1.0f, 1.0f));
}

// Scales first, then rotates, then moves, so the size is measured along the quad's own axes.
// Centre (12, 12) with size (16, 12) and no rotation covers x from 4 to 20 and y from 6 to 18.
glm::mat4 Place(glm::vec2 centre, glm::vec2 size, float degrees)
{
	return glm::translate(glm::mat4(1.0f), glm::vec3(centre, 0.0f)) *
		glm::rotate(glm::mat4(1.0f), glm::radians(degrees), glm::vec3(0, 0, 1)) *
		glm::scale(glm::mat4(1.0f), glm::vec3(size, 1.0f));
}

// Expects shapes in drawing order and searches them from the last, so the topmost one at a point
// decides. The list is copied into the returned function.
Expectation Shapes(const std::vector<Shape>& shapes)
{
	return [shapes](glm::vec2 p) -> std::optional<Expected> {
		for (auto it = shapes.rbegin(); it != shapes.rend(); ++it)
		{
			const float d = it->Distance(p);
			// More than one pixel inside counts as covered, more than one pixel outside lets the
			// search go on to the shape beneath. The band between returns nullopt, even if a lower
			// shape covers the point fully, because the edge of the upper one may or may not reach
			// that pixel.
			if (d > 1.0f)
				return Expected{ it->ColorAt(p), it->ID };
			if (d > -1.0f)
				return std::nullopt;
		}
		return Expected{ Background, -1 };
	};
}

// Returns the number of wrong pixels and leaves the verdict to the caller. The scene must still be
// open, and the cases read their statistics only after this call.
int EndAndCompare(PixelTarget& target, const Expectation& expect)
{
	const Image image = target.EndAndRead();
	int mismatches = 0, checked = 0;
	for (int y = 0; y < Size; y++)
	{
		for (int x = 0; x < Size; x++)
		{
			// The half offset samples the pixel's centre, the point at which the rasteriser
			// decides coverage.
			const std::optional<Expected> e = expect(glm::vec2(x + 0.5f, y + 0.5f));
			if (!e)
				continue;
			checked++;
			const glm::vec4 c = image.Color(x, y);
			// Colour only: blending leaves the target's alpha without meaning for the picture.
			const bool colorOk = glm::all(glm::lessThanEqual(glm::abs(glm::vec3(c - e->Color)), glm::vec3(Tolerance)));
			if (colorOk && image.ID(x, y) == e->ID)
				continue;
			// Every mismatch is counted, but only the first five are printed, so a wholly wrong
			// image does not flood the log.
			if (++mismatches <= 5)
				ADD_FAILURE() << "pixel (" << x << ", " << y << "): colour (" << c.r << ", " << c.g << ", " << c.b << ", " << c.a
							  << ") id " << image.ID(x, y) << ", expected (" << e->Color.r << ", " << e->Color.g << ", "
							  << e->Color.b << ", " << e->Color.a << ") id " << e->ID;
		}
	}
	// Skipped pixels never count as wrong, so an expectation that skipped nearly everything would
	// pass without this check.
	EXPECT_GT(checked, Size * Size / 2) << "too few pixels away from edges";
	return mismatches;
}

void ColouredTexturedRotatedQuadsAndATriangle(PixelTarget& target)
{
	// 2x2 texels, nearest: the first row is v = 0 (bottom).
	const Ref<Texture2D> texture = MakeTexture(2, 2, { 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu });
	const glm::mat4 red = Place({ 12, 12 }, { 16, 12 });
	const glm::mat4 textured = Place({ 44, 16 }, { 24, 24 });
	const glm::mat4 rotated = Place({ 20, 44 }, { 20, 14 }, 30.0f);
	const glm::vec3 triangle[3] = { { 36, 36, 0 }, { 60, 36, 0 }, { 48, 60, 0 } };

	Renderer2D::DrawQuad(red, { 1, 0, 0, 1 }, 1);
	Renderer2D::DrawQuad(textured, texture, 1.0f, glm::vec4(1.0f), 2);
	Renderer2D::DrawQuad(rotated, { 0, 1, 0, 1 }, 3);
	Renderer2D::DrawTriangle(triangle[0], triangle[1], triangle[2], {}, {}, {}, nullptr, { 0, 0, 1, 1 }, 4);

	// The quad's centre (44, 16) is where its four texels meet: red and green in the bottom row,
	// blue and white in the top row.
	const auto texel = [](glm::vec2 p) {
		const bool right = p.x > 44.0f, top = p.y > 16.0f;
		if (!top)
			return right ? glm::vec4(0, 1, 0, 1) : glm::vec4(1, 0, 0, 1);
		return right ? glm::vec4(1, 1, 1, 1) : glm::vec4(0, 0, 1, 1);
	};
	const auto expectation = Shapes({ ConvexShape(QuadCorners(red), { 1, 0, 0, 1 }, 1),
		{ [&](glm::vec2 p) { return ConvexDistance(QuadCorners(textured), p); }, texel, 2 },
		ConvexShape(QuadCorners(rotated), { 0, 1, 0, 1 }, 3),
		ConvexShape({ glm::vec2(triangle[0]), glm::vec2(triangle[1]), glm::vec2(triangle[2]) }, { 0, 0, 1, 1 }, 4) });
	// The texel seams inside the textured quad are edges too.
	const auto withoutSeams = [&](glm::vec2 p) -> std::optional<Expected> {
		// Pixel centres 43.5 and 44.5 lie half a pixel from the vertical seam and are skipped, as
		// are the rows beside the horizontal one. The first condition limits this to the quad, so
		// the same rows and columns elsewhere are still compared.
		if (ConvexDistance(QuadCorners(textured), p) > -1.0f && (std::abs(p.x - 44.0f) < 1.0f || std::abs(p.y - 16.0f) < 1.0f))
			return std::nullopt;
		return expectation(p);
	};
	EXPECT_EQ(EndAndCompare(target, withoutSeams), 0);
	// Plain quads, a textured quad and a triangle must share one batch. The triangle is counted as
	// a quad, which makes four.
	EXPECT_EQ(Renderer2D::GetStats().DrawCalls, 1u);
	EXPECT_EQ(Renderer2D::GetStats().QuadCount, 4u);
}

void CirclesWithThicknessAndFade(PixelTarget& target)
{
	struct Circle
	{
		glm::vec2 Centre;
		float Radius, Thickness, Fade;
		glm::vec4 Color;
		int ID;
	};
	const Circle circles[] = {
		{ { 16, 16 }, 14, 1.0f, 0.0f, { 1, 0, 0, 1 }, 10 },   // filled
		{ { 48, 16 }, 14, 0.3f, 0.0f, { 0, 1, 0, 1 }, 11 },   // ring of 30% of the radius
		{ { 32, 46 }, 16, 1.0f, 0.5f, { 0, 0, 1, 1 }, 12 },   // edge fading over half the radius
	};
	// The transform takes the full size, hence twice the radius.
	for (const Circle& c : circles)
		Renderer2D::DrawCircle(Place(c.Centre, glm::vec2(c.Radius * 2.0f)), c.Color, c.Thickness, c.Fade, c.ID);

	EXPECT_EQ(EndAndCompare(target, [&](glm::vec2 p) -> std::optional<Expected> {
		for (const Circle& c : circles)
		{
			const float r = glm::length(p - c.Centre);
			if (r > c.Radius + 1.0f)
				continue;
			// Inner edge of the ring: radius 14 and thickness 0.3 give 14 * 0.7 = 9.8. A thickness
			// of 1 gives 0, so a filled circle has no hole and its inner edge needs no skipped
			// band.
			const float inner = c.Radius * (1.0f - c.Thickness);
			if (std::abs(r - c.Radius) < 1.0f || (c.Thickness < 1.0f && std::abs(r - inner) < 1.0f))
				return std::nullopt;
			// The hole must keep the cleared ID as well as the background colour, so a ring may
			// not write its ID there.
			if (r < inner)
				return Expected{ Background, -1 };
			// Runs from 0 at the rim to 1 at the centre. In the fading circle of radius 16, r = 12
			// gives 0.25, halfway through the fade of 0.5, so alpha is 0.5.
			const float distance = 1.0f - r / c.Radius;
			const float alpha = c.Fade > 0.0f ? SmoothStep(0.0f, c.Fade, distance) : 1.0f;
			if (c.Fade > 0.0f && alpha < 0.02f)
				return std::nullopt; // too faint to tell from a discarded pixel
			// Colour times alpha is the blended result only over black, so this expectation
			// depends on a black background.
			return Expected{ glm::vec4(glm::vec3(c.Color) * alpha, 1.0f), c.ID };
		}
		return Expected{ Background, -1 };
	}), 0);
	EXPECT_EQ(Renderer2D::GetStats().QuadCount, 3u);
}

void LinesAreTwoPixelsWide(PixelTarget& target)
{
	// The coordinates lie on pixel borders, so a width of two covers one whole pixel on each side:
	// y = 20 fills 19 to 21.
	Renderer2D::DrawLine({ 4, 20, 0 }, { 60, 20, 0 }, { 1, 1, 0, 1 }, 20);
	Renderer2D::DrawLine({ 40, 30, 0 }, { 40, 60, 0 }, { 0, 1, 1, 1 }, 21);
	EXPECT_EQ(EndAndCompare(target, [](glm::vec2 p) -> std::optional<Expected> {
		// Rows 19 and 20 (centres 19.5, 20.5) for the first, columns 39 and 40 for the second.
		if (p.x > 6 && p.x < 58 && std::abs(p.y - 20.0f) < 1.0f)
			return Expected{ { 1, 1, 0, 1 }, 20 };
		if (p.y > 32 && p.y < 58 && std::abs(p.x - 40.0f) < 1.0f)
			return Expected{ { 0, 1, 1, 1 }, 21 };
		// Skips the surroundings of both lines, including the last two pixels at each end, so the
		// exact shape of the ends is not tested.
		if ((p.x > 2 && p.x < 62 && std::abs(p.y - 20.0f) < 3.0f) || (p.y > 28 && p.y < 62 && std::abs(p.x - 40.0f) < 3.0f))
			return std::nullopt;
		return Expected{ Background, -1 };
	}), 0);
	EXPECT_EQ(Renderer2D::GetStats().DrawCalls, 1u);
	// Both lines go out in one draw and are not counted as quads.
	EXPECT_EQ(Renderer2D::GetStats().QuadCount, 0u);
}

void ClipRectanglesAndBlendModes(PixelTarget& target)
{
	// The clip counts y from the top: rows 40 to 55 from the bottom.
	Renderer2D::SetClipRect(8, 8, 16, 16);
	// The quad fills the target, so whatever shows is decided by the clip alone. From the top it
	// spans 8 to 24, which in a target 64 high is 40 to 56 from the bottom.
	Renderer2D::DrawQuad(Place({ 32, 32 }, { 64, 64 }), { 1, 1, 1, 1 }, 30);
	Renderer2D::ClearClipRect();

	// Alpha blending: half green over red; additive: half green added to red.
	Renderer2D::DrawQuad(Place({ 44, 16 }, { 16, 24 }), { 1, 0, 0, 1 }, 31);
	Renderer2D::DrawQuad(Place({ 44, 10 }, { 16, 12 }), { 0, 1, 0, 0.5f }, 32);
	Renderer2D::SetQuadBlendMode(2);
	Renderer2D::DrawQuad(Place({ 44, 22 }, { 16, 12 }), { 0, 1, 0, 0.5f }, 33);
	// Leaves the additive mode again, so that it does not carry over into later drawing.
	Renderer2D::SetQuadBlendMode(1);

	// Distance to the nearest side of an upright rectangle, positive inside like ConvexDistance.
	const auto box = [](float x0, float y0, float x1, float y1) {
		return [=](glm::vec2 p) { return std::min({ p.x - x0, x1 - p.x, p.y - y0, y1 - p.y }); };
	};
	const auto color = [](glm::vec4 c) { return [c](glm::vec2) { return c; }; };
	// The half-green quads come after the red one they lie on, since the last match wins. Alpha
	// blending gives 0.5 * green + 0.5 * red = (0.5, 0.5, 0); additive keeps the red whole and
	// gives (1, 0.5, 0).
	EXPECT_EQ(EndAndCompare(target, Shapes({
		{ box(8, 40, 24, 56), color({ 1, 1, 1, 1 }), 30 },
		{ box(36, 4, 52, 28), color({ 1, 0, 0, 1 }), 31 },
		{ box(36, 4, 52, 16), color({ 0.5f, 0.5f, 0, 1 }), 32 },
		{ box(36, 16, 52, 28), color({ 1, 0.5f, 0, 1 }), 33 },
	})), 0);
	EXPECT_EQ(Renderer2D::GetStats().DrawCalls, 3u); // clip, clear and each blend change end a batch
}

void GlobalLightTintsSpritesButNotScreenSpace(PixelTarget& target)
{
	Light2DData light;
	light.LightType = 0;
	light.Color = { 1.0f, 0.5f, 0.25f };
	light.Intensity = 0.8f;
	Renderer2D::SetLights({ light });
	Renderer2D::DrawQuad(Place({ 16, 32 }, { 24, 48 }), { 1, 1, 1, 1 }, 40);
	// The lit scene is closed before the screen space flag changes, so each scene runs with one
	// setting. The second scene is left open for EndAndCompare.
	Renderer2D::EndScene();

	Renderer2D::SetScreenSpace(true);
	Renderer2D::BeginScene(glm::ortho(0.0f, float(Size), 0.0f, float(Size), -1.0f, 1.0f));
	// The same light is set again, so an untinted second quad can only be due to screen space and
	// not to a missing light.
	Renderer2D::SetLights({ light });
	Renderer2D::DrawQuad(Place({ 48, 32 }, { 24, 48 }), { 1, 1, 1, 1 }, 41);
	// The flag is reset while the second scene is still open. The expected white quad therefore
	// relies on the renderer having taken the flag over before this point.
	Renderer2D::SetScreenSpace(false);
	const auto box = [](float x0, float x1) {
		return [=](glm::vec2 p) { return std::min({ p.x - x0, x1 - p.x, p.y - 8.0f, 56.0f - p.y }); };
	};
	// White times the light's colour times its intensity of 0.8 gives (0.8, 0.4, 0.2).
	EXPECT_EQ(EndAndCompare(target, Shapes({
		{ box(4, 28), [](glm::vec2) { return glm::vec4(0.8f, 0.4f, 0.2f, 1.0f); }, 40 },
		{ box(36, 60), [](glm::vec2) { return glm::vec4(1.0f); }, 41 },
	})), 0);
}

// Ten textures in one batch as stripes that do not line up with the rasteriser's pixel blocks,
// so that neighbouring pixels of one block read different slots.
void TexturesOfOneBatchEachShowInTheirOwnStripe(PixelTarget& target)
{
	constexpr int Stripes = 10, Width = 6, Left = 2;
	const uint32_t texels[Stripes] = { 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FFFFu, 0xFFFF00FFu,
		0xFFFFFF00u, 0xFFFFFFFFu, 0xFF000080u, 0xFF008000u, 0xFF800000u };
	std::vector<Shape> shapes;
	for (int i = 0; i < Stripes; i++)
	{
		// Stripe 0 is centred at 2 + 6 * 0.5 = 5 and covers x from 2 to 8; stripe 9 ends at 62.
		// Neighbours touch without a gap.
		const glm::mat4 stripe = Place({ Left + Width * (i + 0.5f), Size / 2.0f }, { float(Width), float(Size) });
		// No reference to the texture is kept here, so the case relies on the batch to hold it
		// until the draw.
		Renderer2D::DrawQuad(stripe, MakeTexture(1, 1, { texels[i] }), 1.0f, glm::vec4(1.0f), 20 + i);
		// Unpacks red from the lowest byte upwards: 0xFF000080 becomes 128 / 255 = 0.502 red with
		// no green or blue.
		const glm::vec4 color = glm::vec4((texels[i] & 0xFF) / 255.0f, ((texels[i] >> 8) & 0xFF) / 255.0f, ((texels[i] >> 16) & 0xFF) / 255.0f, 1.0f);
		shapes.push_back(ConvexShape(QuadCorners(stripe), color, 20 + i));
	}
	EXPECT_EQ(EndAndCompare(target, Shapes(shapes)), 0);
	EXPECT_EQ(Renderer2D::GetStats().DrawCalls, 1u);
}

// Three textures between plain quads: the batch takes the shader made for three slots, where a
// quad of slot 0 (the white texture) shows its colour and each other its own texture.
void PlainQuadsAndThreeTexturesShowEachInTheirStripe(PixelTarget& target)
{
	constexpr int Stripes = 6, Width = 9, Left = 4;
	// A zero marks a stripe without a texture, whose colour then comes from the same index in
	// plain. The empty entries of plain are never drawn.
	const uint32_t texels[Stripes] = { 0, 0xFF0000FFu, 0, 0xFF00FF00u, 0xFFFF0000u, 0 };
	const glm::vec4 plain[Stripes] = { glm::vec4(0.5f, 0.25f, 1.0f, 1.0f), {}, glm::vec4(1.0f, 1.0f, 0.0f, 1.0f), {}, {},
		glm::vec4(0.0f, 0.75f, 0.75f, 1.0f) };
	std::vector<Shape> shapes;
	for (int i = 0; i < Stripes; i++)
	{
		const glm::mat4 stripe = Place({ Left + Width * (i + 0.5f), Size / 2.0f }, { float(Width), float(Size) });
		glm::vec4 color = plain[i];
		if (texels[i])
		{
			Renderer2D::DrawQuad(stripe, MakeTexture(1, 1, { texels[i] }), 1.0f, glm::vec4(1.0f), 40 + i);
			color = glm::vec4((texels[i] & 0xFF) / 255.0f, ((texels[i] >> 8) & 0xFF) / 255.0f, ((texels[i] >> 16) & 0xFF) / 255.0f, 1.0f);
		}
		else
			Renderer2D::DrawQuad(stripe, color, 40 + i);
		shapes.push_back(ConvexShape(QuadCorners(stripe), color, 40 + i));
	}
	EXPECT_EQ(EndAndCompare(target, Shapes(shapes)), 0);
	EXPECT_EQ(Renderer2D::GetStats().DrawCalls, 1u);
	// The pixels alone cannot tell which shader drew them, so the variant for three slots is
	// checked directly.
	const auto& variant = Renderer2D::GetData().QuadUnlitSlotVariants[3];
	EXPECT_TRUE(variant.Shader && variant.Shader->Compiled && variant.Plain) << "the three-slot shader drew the batch";
}

// Five batches in one frame: if a later batch overwrote vertices an earlier draw still reads,
// that batch's strip would show the later geometry instead.
void AFrameWithMoreQuadsThanOneVertexBufferHolds(PixelTarget& target)
{
	// PerBatch is tied to how many quads the renderer puts into one draw: 100000 quads make the
	// five draws checked below, while room for 25000 would make four. A change of that capacity
	// needs a change here.
	constexpr int Batches = 5, PerBatch = 20000;
	for (int batch = 0; batch < Batches; batch++)
	{
		// Strips are 10 wide and 12 apart, which leaves two background columns between them. Each
		// has its own colour and ID, so geometry from another batch shows up as a mismatch.
		const float x0 = 2.0f + batch * 12.0f;
		const glm::vec4 color(batch / 4.0f, 1.0f - batch / 4.0f, 0.5f, 1.0f);
		for (int i = 0; i < PerBatch; i++)
		{
			// 1x1 quads sweeping a 10 x 60 strip, many times over.
			const int cell = i % 600;
			Renderer2D::DrawQuad(Place({ x0 + (cell % 10) + 0.5f, 2.0f + (cell / 10) + 0.5f }, { 1, 1 }), color, 100 + batch);
		}
	}
	// The strips begin and end on pixel borders, so no centre is near an edge in doubt and every
	// pixel is compared.
	EXPECT_EQ(EndAndCompare(target, [](glm::vec2 p) -> std::optional<Expected> {
		for (int batch = 0; batch < Batches; batch++)
		{
			const float x0 = 2.0f + batch * 12.0f;
			if (p.x > x0 && p.x < x0 + 10.0f && p.y > 2.0f && p.y < 62.0f)
				return Expected{ glm::vec4(batch / 4.0f, 1.0f - batch / 4.0f, 0.5f, 1.0f), 100 + batch };
		}
		return Expected{ Background, -1 };
	}), 0);
	EXPECT_EQ(Renderer2D::GetStats().DrawCalls, 5u);
	EXPECT_EQ(Renderer2D::GetStats().QuadCount, 100000u);
}

void CustomMaterialBindsItsBlockAndTexturesByName(PixelTarget& target)
{
	fs::create_directories("Assets/Shaders");
	// The stream is a temporary that closes at the end of this statement, so the source is
	// complete on disk before Shader::Create reads it.
	std::ofstream("Assets/Shaders/Tinted2D.glsl") << R"(#type vertex
#version 450 core
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec4 a_Color;
layout(location = 2) in vec2 a_TexCoord;
layout(location = 3) in float a_TexIndex;
layout(location = 4) in float a_TilingFactor;
layout(location = 5) in int a_EntityID;
layout(location = 6) in float a_NormalIndex;
layout(std140, binding = 0) uniform Camera { mat4 ViewProjection; uint ScreenSpace; } u_Camera;
layout(location = 0) out vec2 v_TexCoord;
layout(location = 1) out flat int v_EntityID;
void main()
{
	v_TexCoord = a_TexCoord;
	v_EntityID = a_EntityID;
	gl_Position = u_Camera.ViewProjection * vec4(a_Position, 1.0);
}
#type fragment
#version 450 core
layout(std140, binding = 30) uniform MaterialParams { vec4 Tint; } u_Params;
layout(binding = 1) uniform sampler2D u_Sprite;
layout(binding = 31) uniform sampler2D u_Mask;
layout(binding = 32) uniform sampler2D u_Unset;
layout(location = 0) in vec2 v_TexCoord;
layout(location = 1) in flat int v_EntityID;
layout(location = 0) out vec4 o_Color;
layout(location = 1) out int o_EntityID;
void main()
{
	o_Color = u_Params.Tint * texture(u_Sprite, v_TexCoord) * texture(u_Mask, v_TexCoord) * texture(u_Unset, v_TexCoord);
	o_EntityID = v_EntityID;
}
)";
	Ref<Material> material = Ref<Material>::Create();
	material->ResolvedShader = Shader::Create("Assets/Shaders/Tinted2D.glsl");
	ASSERT_TRUE(material->ResolvedShader->Compiled);
	const glm::vec4 tint(1.0f, 0.5f, 1.0f, 1.0f);
	// Params holds the raw bytes of the shader's MaterialParams block, here one vec4. They must be
	// in place before UploadUniforms is called.
	material->Params.resize(sizeof(tint));
	std::memcpy(material->Params.data(), &tint, sizeof(tint));
	material->UploadUniforms();
	// The keys are the sampler names in the shader source, and a different spelling would not
	// match. The sprite's own texture is not entered here, as it comes from TextureRef.
	material->ResolvedTextures["u_Mask"] = MakeTexture(1, 1, { 0xFFFF00FFu }); // magenta
	material->ResolvedTextures["u_Unset"] = nullptr;                          // null: white

	SpriteComponent sprite;
	sprite.MaterialRef = material;
	sprite.TextureRef = MakeTexture(1, 1, { 0xFFFFFF00u }); // cyan
	sprite.UVRect = { 0.9f, 0.9f, 1.0f, 1.0f };            // not used by this path

	// Plain quads before and after the sprites show that the renderer leaves its batch for the
	// custom pipeline and returns to it with the drawing order intact.
	Renderer2D::DrawQuad(Place({ 16, 16 }, { 16, 16 }), { 1, 0, 0, 1 }, 50);
	Renderer2D::DrawSprite(Place({ 48, 16 }, { 16, 16 }), sprite, 51);
	Renderer2D::DrawSprite(Place({ 48, 48 }, { 16, 16 }), sprite, 52);
	Renderer2D::DrawQuad(Place({ 16, 48 }, { 16, 16 }), { 0, 1, 0, 1 }, 53);

	Renderer2DData& data = Renderer2D::GetData();
	// The count covers all custom pipelines in the renderer's data, so the check also needs that
	// none existed before this case.
	ASSERT_EQ(data.CustomPipelines.size(), 1u) << "the second sprite reuses the pipeline";
	EXPECT_EQ(data.CustomPipelines.begin()->second->GetSpecification().DebugName, "Custom2D-Tinted2D");
	EXPECT_EQ(data.CustomPipelines.begin()->second->GetSpecification().Blend, BlendMode::Alpha);
	EXPECT_FALSE(data.CustomPipelines.begin()->second->GetSpecification().DepthTest);

	// cyan x magenta x tint = (0, 0, 1) x (1, 0.5, 1) = blue.
	const auto box = [](glm::vec2 c) {
		return [=](glm::vec2 p) { return std::min({ p.x - c.x + 8, c.x + 8 - p.x, p.y - c.y + 8, c.y + 8 - p.y }); };
	};
	const auto color = [](glm::vec4 c) { return [c](glm::vec2) { return c; }; };
	EXPECT_EQ(EndAndCompare(target, Shapes({
		{ box({ 16, 16 }), color({ 1, 0, 0, 1 }), 50 },
		{ box({ 48, 16 }), color({ 0, 0, 1, 1 }), 51 },
		{ box({ 48, 48 }), color({ 0, 0, 1, 1 }), 52 },
		{ box({ 16, 48 }), color({ 0, 1, 0, 1 }), 53 },
	})), 0);
	// The pending red quad, the two sprites, then the green quad.
	EXPECT_EQ(Renderer2D::GetStats().DrawCalls, 4u);
	// Only the two plain quads are counted; the sprites with a material add draw calls but no
	// quads.
	EXPECT_EQ(Renderer2D::GetStats().QuadCount, 2u);
}

// Text vertices as the text drawing writes them; a flat atlas of full distance draws solid glyph boxes.
void TextDrawsOnlyWithACompiledShader(PixelTarget& target)
{
	Renderer2DData& data = Renderer2D::GetData();
	const Ref<Texture2D> atlas = MakeTexture(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu));
	// Fills the text batch by hand. The atlas is entered in slot 0 on each call, so a glyph added
	// after NextBatch has it as well.
	const auto addGlyph = [&](glm::vec2 min, glm::vec2 max, int id) {
		data.FontAtlasSlots[0] = atlas;
		data.FontAtlasSlotIndex = 1;
		// The corners run bottom left, top left, top right, bottom right, and the texture
		// coordinates follow the same order.
		const glm::vec2 corners[4] = { min, { min.x, max.y }, max, { max.x, min.y } };
		const glm::vec2 uvs[4] = { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } };
		for (int i = 0; i < 4; i++)
			*data.TextVertexBufferPtr++ = { glm::vec3(corners[i], 0.0f), { 1, 1, 1, 1 }, uvs[i], 0.0f, id };
		// Two triangles for the four vertices just written. The count must grow with the vertex
		// pointer, since it tells how much of the buffer to draw.
		data.TextIndexCount += 6;
	};
	addGlyph({ 8, 8 }, { 24, 24 }, 60);
	Renderer2D::DrawQuad(Place({ 48, 48 }, { 16, 16 }), { 1, 0, 0, 1 }, 61);
	// Draws the first glyph while the working shader is still set. Swapping the shader before this
	// would drop that glyph too.
	Renderer2D::NextBatch();

	// The same with a text shader that failed: the quad still draws, the glyph is dropped.
	const Ref<Shader> compiled = data.TextShader;
	std::ofstream("Broken.glsl") << "#type vertex\n#version 450\nvoid main() { nope }\n";
	data.TextShader = Shader::Create("Broken.glsl");
	ASSERT_FALSE(data.TextShader->Compiled);
	addGlyph({ 40, 8 }, { 56, 24 }, 62);
	Renderer2D::DrawQuad(Place({ 16, 48 }, { 16, 16 }), { 0, 1, 0, 1 }, 63);
	const auto box = [](glm::vec2 c) {
		return [=](glm::vec2 p) { return std::min({ p.x - c.x + 8, c.x + 8 - p.x, p.y - c.y + 8, c.y + 8 - p.y }); };
	};
	const auto color = [](glm::vec4 c) { return [c](glm::vec2) { return c; }; };
	// Glyph 62 is absent from the list, so its box must show background and ID -1. The result is
	// stored so that the working shader is back in the shared data before the checks.
	const int mismatches = EndAndCompare(target, Shapes({
		{ box({ 16, 16 }), color({ 1, 1, 1, 1 }), 60 },
		{ box({ 48, 48 }), color({ 1, 0, 0, 1 }), 61 },
		{ box({ 16, 48 }), color({ 0, 1, 0, 1 }), 63 },
	}));
	data.TextShader = compiled;
	EXPECT_EQ(mismatches, 0);
	// Text and quad of the first batch, then the quad of the second; the dropped glyph must not
	// add a draw.
	EXPECT_EQ(Renderer2D::GetStats().DrawCalls, 3u);
}

}
