#pragma once

// The 2D renderer's pixel cases, shared by every back end: each draws into a 64x64 RGBA16F +
// RED_INTEGER + DEPTH32F target between the back end's BeginScene and EndAndRead, and checks
// every pixel against positions and colours worked out here, with the pixels on a primitive's
// edge left out.
#include "Renderer/CommandBuffer.h"
#include "Renderer/Framebuffer.h"

#include <glm/glm.hpp>

#include <functional>
#include <optional>
#include <vector>

namespace Zelvane::Testing::Renderer2DPixels {

constexpr int Size = 64;
inline const glm::vec4 Background(0.0f, 0.0f, 0.0f, 1.0f);

// Rows from the bottom, as the scene's projection counts them.
struct Image
{
	std::vector<glm::vec4> Colors;
	std::vector<int> IDs;
	glm::vec4 Color(int x, int y) const { return Colors[size_t(y * Size + x)]; }
	int ID(int x, int y) const { return IDs[size_t(y * Size + x)]; }
};

// What a back end gives the cases: the scene is begun on the target when a case starts.
class PixelTarget
{
public:
	virtual ~PixelTarget() = default;
	// Ends the scene and the frame's drawing and reads the target back.
	virtual Image EndAndRead() = 0;
};

// Copies the renderer's shaders and default font under folder/Assets and starts the renderer from
// there; the shaders made at their first use are read from there too, so folder must be the working
// folder while the cases draw.
void InitRenderer2D(const char* folder);
// The target every case draws into.
Ref<Framebuffer> CreateTarget();
// The pass's clear, then the scene over the whole target in pixel units.
void BeginCaseScene(const Ref<CommandBuffer>& commands, const Ref<Framebuffer>& target);

// What a pixel should hold; nullopt leaves it out (an edge).
struct Expected
{
	glm::vec4 Color;
	int ID;
};
using Expectation = std::function<std::optional<Expected>(glm::vec2 centre)>;

// A shape of a case: more than a pixel inside its edge it holds what ColorAt says; within a
// pixel of the edge the pixel is left out.
struct Shape
{
	std::function<float(glm::vec2)> Distance;
	std::function<glm::vec4(glm::vec2)> ColorAt;
	int ID;
};

// Later shapes lie over earlier ones (all opaque).
Expectation Shapes(const std::vector<Shape>& shapes);
glm::mat4 Place(glm::vec2 centre, glm::vec2 size, float degrees = 0.0f);
// Ends the scene and compares every pixel; returns the number of mismatches (reports the first few).
int EndAndCompare(PixelTarget& target, const Expectation& expect);

void ColouredTexturedRotatedQuadsAndATriangle(PixelTarget& target);
void CirclesWithThicknessAndFade(PixelTarget& target);
void LinesAreTwoPixelsWide(PixelTarget& target);
void ClipRectanglesAndBlendModes(PixelTarget& target);
void GlobalLightTintsSpritesButNotScreenSpace(PixelTarget& target);
void AFrameWithMoreQuadsThanOneVertexBufferHolds(PixelTarget& target);
void TexturesOfOneBatchEachShowInTheirOwnStripe(PixelTarget& target);
void PlainQuadsAndThreeTexturesShowEachInTheirStripe(PixelTarget& target);
void CustomMaterialBindsItsBlockAndTexturesByName(PixelTarget& target);
void TextDrawsOnlyWithACompiledShader(PixelTarget& target);

// The UI's overlay pass (UIPixelCases.cpp).
void SlicedImagesKeepTheirBordersAtEverySize(PixelTarget& target);
void FilledImagesCoverTheirFraction(PixelTarget& target);
void MasksShowOnlyTheIntersection(PixelTarget& target);
void AFocusedInputFieldShowsItsTextAndCaret(PixelTarget& target);
void AnImageAfterTextCoversItsGlyphs(PixelTarget& target);

}
