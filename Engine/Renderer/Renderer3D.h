#pragma once

#include "Core/Ref.h"

#include <glm/glm.hpp>

namespace Zelvane {

class Framebuffer;
struct ColorGradingSettings;
struct Renderer3DData;

// The physically based forward 3D renderer.
class Renderer3D
{
public:
	static void Init();
	static void Shutdown();

	// Post-processing values; each setter uploads the whole block.
	static void SetBloomParams(float threshold, float knee, float intensity, float exposure, int tonemapMode);
	static void SetColorGrading(const ColorGradingSettings& settings);
	static void SetDepthOfField(float focusDistance, float focusRange, float maxBlur, float nearPlane, float farPlane);
	static void SetMotionBlur(const glm::mat4& inverseViewProjection, const glm::mat4& previousViewProjection, float strength, float samples);
	// Kept for an ambient-occlusion pass that this renderer does not have.
	static void SetSSAOEnabled(bool enabled);
	static void SetSSAOParams(float radius, float bias, float intensity, float power);

	static void SetViewportTarget(const Ref<Framebuffer>& target);
	// The bloom chain of half-size levels from the scene colour; rebuilt when the half size changes.
	static void RenderBloom(const Ref<Framebuffer>& sceneTarget);
	// One full-screen draw into the render pass that the caller has begun.
	static void DrawTonemap(const Ref<Framebuffer>& sceneTarget, const Ref<Framebuffer>& oitTarget, bool auxiliaryInput, bool bloom);

	static Renderer3DData& GetData();
};

}
