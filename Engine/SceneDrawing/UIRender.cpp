// The UI canvases: laid out and drawn, each as one 2D scene, in the scene pass or over the picture.
#include "Core/Profiling.h"
#include "Scene/Components.h"
#include "SceneDrawing/UIDrawTarget.h"
#include "SceneDrawing/SceneDrawingState.h"
#include "SceneDrawing/SceneRenderer.h"
#include "SceneDrawing/UIElementDrawing.h"
#include "Scene/Scene.h"
#include "Scene/UI/UILayout.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace Zelvane {

namespace {

	// Modes 1 and 2 belong to the scene pass and every other value to the overlay, so a canvas is
	// drawn in exactly one of the two.
	bool InPass(int32_t renderMode, bool overlay)
	{
		const bool scenePass = renderMode == 1 || renderMode == 2;
		return scenePass != overlay;
	}

	// An entity without an IDComponent counts as layer 0. The remainder keeps the shift below the
	// mask's 32 bits: layer 33 tests bit 1.
	bool OnLayer(const EntityRegistry& registry, EntityId entity, uint32_t layerMask)
	{
		const auto* id = registry.TryGet<IDComponent>(entity);
		return (layerMask >> ((id ? id->Layer : 0) % 32)) & 1u;
	}

}

void SceneRenderer::RenderUI(Scene& scene, uint32_t width, uint32_t height, const glm::mat4& viewProjection, const glm::mat4& projection,
	bool overlay, uint32_t layerMask)
{
	ZV_PROFILE_FUNC();
	if (width == 0 || height == 0)
		return;
	// Reused: the UI is drawn twice a frame.
	static thread_local std::vector<EntityId> canvases;
	EntityRegistry& registry = scene.Registry;
	const bool flipY = SceneDrawingState::Of(scene).UIFlipY;
	canvases.clear();
	for (EntityId entity : registry.ViewOf<CanvasComponent>())
		canvases.push_back(entity);
	// std::sort is not stable, so canvases that compare equal have no guaranteed order among
	// themselves.
	std::sort(canvases.begin(), canvases.end(), [&registry](EntityId a, EntityId b) {
		return CompareCanvasOrder(registry.Get<CanvasComponent>(a), registry.Get<CanvasComponent>(b));
	});

	UIDrawTarget& target = UIDrawTarget::Get();
	target.SetScreenSpace(true);
	const glm::vec2 view{ float(width), float(height) };
	for (EntityId entity : canvases)
	{
		const auto* transform = registry.TryGet<TransformComponent>(entity);
		const auto& canvas = registry.Get<CanvasComponent>(entity);
		if (!transform || !canvas.Enabled || !ActiveInHierarchy(registry, entity) || !InPass(canvas.RenderMode, overlay))
			continue;
		if (!overlay && !OnLayer(registry, entity, layerMask))
			continue;
		const auto drawChildren = [&](const glm::vec2& scale, const glm::mat4& matrix, float canvasHeight, bool clip) {
			RenderUICanvasElements(scene, entity, scale, matrix, canvasHeight, clip);
		};

		if (canvas.RenderMode == 2)
		{
			const auto* rect = registry.TryGet<RectTransformComponent>(entity);
			const glm::vec2 size = rect ? rect->SizeDelta : canvas.ReferenceResolution;
			// Negated so that a NaN size is skipped too.
			if (!(size.x > 0.0f) || !(size.y > 0.0f))
				continue;
			LayoutCanvas(registry, transform, glm::vec2(0.0f), size);
			// Shifts by half the size, so that the canvas is centred on its transform.
			const glm::mat4 matrix = glm::translate(transform->GetWorldTransform(), glm::vec3(-size * 0.5f, 0.0f));
			target.SetDepthTest(true);
			target.BeginScene(viewProjection);
			drawChildren(glm::vec2(1.0f), matrix, size.y, false);
			target.EndScene();
			target.SetDepthTest(false);
			continue;
		}

		// Layout works in canvas units and drawing multiplies by s to return to pixels: at s = 2,
		// a 1920 pixel wide view is laid out 960 wide.
		const float s = CanvasScale(canvas, view.x, view.y);
		LayoutCanvas(registry, transform, glm::vec2(0.0f), view / s);
		if (canvas.RenderMode == 1)
		{
			// The division below needs a non-zero vertical scale. Skipping here, before
			// BeginScene, leaves no scene open.
			if (std::abs(projection[1][1]) < 1e-6f)
				continue;
			// glm indexes the column first: this element is -1 in a perspective matrix and 0 in an
			// orthographic one.
			const bool perspective = std::abs(projection[2][3]) > 0.5f;
			// The view is 2 * distance / projection[1][1] units high in perspective. With distance
			// 10, factor 2 and 1000 pixels, that is 10 units, or 0.01 per pixel.
			const float unitsPerPixel = (perspective ? 2.0f * canvas.PlaneDistance : 2.0f) / (view.y * projection[1][1]);
			// The matrix places the canvas in camera space, centred in front of the camera, which
			// is why the scene begins with the projection alone.
			const glm::mat4 matrix = glm::translate(
				glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -canvas.PlaneDistance)), glm::vec3(unitsPerPixel, unitsPerPixel, 1.0f)),
				glm::vec3(-view * 0.5f, 0.0f));
			target.SetDepthTest(true);
			target.BeginScene(projection);
			drawChildren(glm::vec2(s), matrix, view.y, false);
			target.EndScene();
			target.SetDepthTest(false);
			continue;
		}

		// Swapping bottom and top turns the picture upside down while element coordinates stay the
		// same.
		const glm::mat4 projection2D = flipY ? glm::ortho(0.0f, view.x, view.y, 0.0f, -1.0f, 1.0f) : glm::ortho(0.0f, view.x, 0.0f, view.y, -1.0f, 1.0f);
		target.SetDepthTest(false);
		target.BeginScene(projection2D);
		drawChildren(glm::vec2(s), glm::mat4(1.0f), view.y, true);
		target.EndScene();
	}
	target.SetScreenSpace(false);
}

}
