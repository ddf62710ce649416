#pragma once

#include "Core/Ref.h"
#include "Renderer2D/TextTypes.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Zelvane {

class Font;
class FontGeometry;
class Pipeline;
class Shader;
class Texture2D;
struct SpriteComponent;
struct Renderer2DData;

// Vertex records of the four batches; each is one interleaved buffer at binding 0.
struct QuadVertex
{
	glm::vec3 Position;
	glm::vec4 Color;
	glm::vec2 TexCoord;
	float TexIndex;      // texture slot, as a float
	float TilingFactor;
	int EntityID;        // -1: belongs to no entity
	float NormalIndex;   // slot of the normal map, -1 for none
};
static_assert(sizeof(QuadVertex) == 52);

struct CircleVertex
{
	glm::vec3 WorldPosition;
	glm::vec3 LocalPosition; // corners at +-1
	glm::vec4 Color;
	float Thickness;
	float Fade;
	int EntityID;
};
static_assert(sizeof(CircleVertex) == 52);

struct LineVertex
{
	glm::vec3 Position;
	glm::vec4 Color;
	int EntityID;
};
static_assert(sizeof(LineVertex) == 32);

struct TextVertex
{
	glm::vec3 Position;
	glm::vec4 Color;
	glm::vec2 TexCoord;
	float TexIndex; // font-atlas slot, as a float
	int EntityID;
};
static_assert(sizeof(TextVertex) == 44);

// One 2D light as scene rendering gathers it.
struct Light2DData
{
	glm::vec2 Position = glm::vec2(0.0f);
	float Radius = 0.0f;
	int32_t LightType = 0;
	glm::vec3 Color = glm::vec3(1.0f);
	float Intensity = 1.0f;
	glm::vec2 Direction = glm::vec2(1.0f, 0.0f);
	float CosInner = 1.0f;
	float CosOuter = 1.0f;
	float ZDistance = 0.0f;
};
static_assert(sizeof(Light2DData) == 52);

// Camera block at binding 0 (std140).
struct Renderer2DCameraData
{
	glm::mat4 ViewProjection = glm::mat4(0.0f); // after ClipSpaceCorrection
	uint32_t ScreenSpace = 0;                   // 1 while UI canvases are drawn
	uint32_t Padding[3] = {};
};
static_assert(sizeof(Renderer2DCameraData) == 80);

struct Light2DUniform
{
	glm::vec2 Position;
	float Radius;
	int32_t Type;
	glm::vec3 Color; // colour times intensity
	float ZDistance;
	glm::vec2 Direction;
	float CosInner;
	float CosOuter;
};
static_assert(sizeof(Light2DUniform) == 48);

// Light block at binding 2 (std140).
struct Light2DBufferData
{
	static constexpr uint32_t MaxLights = 32;

	uint32_t LightCount = 0;
	uint32_t Padding[3] = {};
	Light2DUniform Lights[MaxLights] = {};
};
static_assert(sizeof(Light2DBufferData) == 1552);

// Process-wide batch renderer for quads, sprites, circles, lines, triangles and text. Draws go
// between BeginScene and EndScene into whatever render pass the caller has begun; a full batch
// or a full set of texture slots is flushed by the draw itself, so no draw ever fails.
class Renderer2D
{
public:
	struct Statistics
	{
		uint32_t DrawCalls = 0;
		uint32_t QuadCount = 0; // quads, circles and triangles
	};

	static constexpr uint32_t MaxQuads = 20000;
	static constexpr uint32_t MaxVertices = MaxQuads * 4;
	static constexpr uint32_t MaxIndices = MaxQuads * 6;
	static constexpr uint32_t MaxTextureSlots = 32; // slot 0 is the white texture; a batch uses 0..30
	static constexpr uint32_t CameraRingSize = 32;

	static void Init();
	static void Shutdown();

	static void BeginScene(const glm::mat4& viewProjection);
	static void EndScene();
	// Draws what is pending without resetting the batch.
	static void Flush();
	// Flush, then start an empty batch.
	static void NextBatch();
	static void BreakBatch();

	// Takes effect at the next flush; end the batch first.
	static void SetDepthTest(bool enabled);
	// 2 additive, anything else normal.
	static void SetQuadBlendMode(uint32_t mode);
	// Framebuffer pixels, y from the top.
	static void SetClipRect(int32_t x, int32_t y, int32_t width, int32_t height);
	static void ClearClipRect();
	// Reaches the camera block with the next BeginScene.
	static void SetScreenSpace(bool screenSpace);
	// At most the first 32 lights are kept.
	static void SetLights(const std::vector<Light2DData>& lights);

	static void ResetStats();
	static Statistics GetStats();

	static void DrawQuad(const glm::mat4& transform, const glm::vec4& color, int entityID = -1);
	// texture must not be null.
	static void DrawQuad(const glm::mat4& transform, const Ref<Texture2D>& texture, float tilingFactor,
		const glm::vec4& tintColor, int entityID = -1);
	// texture must not be null; normalMap may be.
	static void DrawQuad(const glm::mat4& transform, const Ref<Texture2D>& texture, const glm::vec2& uvMin,
		const glm::vec2& uvMax, float tilingFactor, const glm::vec4& tintColor, int entityID,
		const Ref<Texture2D>& normalMap);
	static void DrawSprite(const glm::mat4& transform, const SpriteComponent& sprite, int entityID);
	static void DrawCircle(const glm::mat4& transform, const glm::vec4& color, float thickness, float fade,
		int entityID = -1);
	static void DrawLine(const glm::vec3& p0, const glm::vec3& p1, const glm::vec4& color, int entityID = -1);
	// texture may be null (white).
	static void DrawTriangle(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec2& uv0,
		const glm::vec2& uv1, const glm::vec2& uv2, const Ref<Texture2D>& texture, const glm::vec4& color,
		int entityID = -1);

	// A sprite whose material has its own shader, drawn alone with a pipeline made for that shader.
	static void DrawSpriteCustomMaterial(const glm::mat4& transform, const SpriteComponent& sprite, int entityID);
	// Null when the shader is null or not compiled, or before Init.
	static Ref<Pipeline> GetCustomPipeline(const Ref<Shader>& shader);

	// DejaVu Sans from "Assets/Fonts", loaded by Init; null before Init or without a graphics API.
	static const Ref<Font>& GetDefaultFont();

	// UTF-8 text with the markup below, its block's anchor point placed by transform. A font
	// without an atlas draws nothing.
	static void DrawString(const std::string& text, const Ref<Font>& font, const glm::mat4& transform,
		const TextParams& params, int entityID = -1);
	// The width of the text as one line; newlines are skipped.
	static float MeasureText(const std::string& text, const Ref<Font>& font, const TextParams& params);
	// (width, height) of the block as DrawString lays it out, without the height limit.
	static glm::vec2 MeasureTextWrapped(const std::string& text, const Ref<Font>& font, const TextParams& params);

	// Rich text. Tags: <b>, <i>, <size=N|N%|+N|-N>, <color=name|#rgb[a]|#rrggbb[aa]>, <material=...>
	// and <quad size=S width=W>; anything else, and any tag without its partner, shows as typed.
	// The decoded text lives in a per-thread buffer, overwritten by the next call on the thread.
	static const std::u32string& DecodeUtf8(const std::string& text);
	static void BuildTextRuns(const std::u32string& codepoints, const TextParams& params, std::vector<TextGlyph>& out);
	// codepoints[index] is '<'; false when no tag starts there.
	static bool ParseRichText(const std::u32string& codepoints, size_t index, RichTextTag& tag);
	// False leaves color unchanged.
	static bool ParseColor(const std::string& text, glm::vec4& color);
	// "+N"/"-N" change currentSize, "N%" is a share of baseSize; true when the size is a number above 0.
	static bool ParseFloat(const std::string& text, float currentSize, float baseSize, float& size);
	// Sets value from name=N in attributes when present and numeric.
	static void ApplyFloatTag(const std::string& attributes, const char* name, float& value);
	// Also drops one pair of enclosing quotes.
	static std::string TrimWhitespace(const std::string& text);
	static std::string ToLower(std::string text);

	struct TextLine
	{
		uint64_t Start = 0; // first glyph
		uint64_t Count = 0;
		float Width = 0.0f; // sum of the advances
		float Size = 0.0f;  // largest glyph size on the line
	};
	static float GetGlyphAdvance(const TextGlyph& glyph, const TextGlyph* next, const FontGeometry& geometry, float scale,
		const TextParams& params);
	static void LayoutTextLines(const std::vector<TextGlyph>& glyphs, const FontGeometry& geometry, float scale,
		const TextParams& params, std::vector<TextLine>& lines);

	// The batch state, for the text drawing and for tests.
	static Renderer2DData& GetData();

private:
	static void StartBatch();
	// The slot of texture in the current batch, flushing first when no slot is left.
	static float TextureSlotFor(const Ref<Texture2D>& texture);
	// The font-atlas slot of atlas, starting a new batch first when all 32 are taken.
	static float AddFontTexture(const Ref<Texture2D>& atlas);
};

// The view-projection correction of both renderers: on Vulkan and Direct3D 12 clip depth is
// remapped from -1..1 to 0..1; other APIs get m unchanged.
glm::mat4 ClipSpaceCorrection(const glm::mat4& m);

}
