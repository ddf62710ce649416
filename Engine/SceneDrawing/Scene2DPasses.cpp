/*
 * Draws the 2D part of a scene in a fixed order inside one Renderer2D scene. RenderScene2D sends
 * the lights first, then draws tilemaps and sprites from one sorted list with the depth test off.
 * Particles, line renderers and debug lines follow with the test on, and circles and text come
 * last with it off again. The helpers that sort the list, find the visible part of the z = 0 plane
 * and build line strips work on plain data and make no renderer calls. The visible rectangle is
 * left in SceneDrawingState.
 */
#include "SceneDrawing/Scene2DPasses.h"

#include "Core/Profiling.h"
#include "Scene/Components.h"
#include "Scene/DebugDraw.h"
#include "Scene/Scene.h"
#include "SceneDrawing/SceneDrawingState.h"
#include "SceneDrawing/SceneRenderer.h"
#include "Renderer2D/Renderer2D.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace Zelvane {

namespace {
	glm::vec3 NormalizedOr(const glm::vec3& v, const glm::vec3& fallback)
	{
		const float length = glm::length(v);
		return length > 1e-6f ? v / length : fallback;
	}
}

// Depths within the tolerance of each other cannot tie inside one comparator: a ties b and b ties
// c while a is before c, which std::sort does not allow. So items are ordered by depth, and each
// run whose depths lie within the tolerance of its first item is put back in insertion order.
void SortSpriteDrawItems(std::vector<SpriteDrawItem>& items)
{
	constexpr float DepthTolerance = 1e-4f;
	std::sort(items.begin(), items.end(), [](const SpriteDrawItem& a, const SpriteDrawItem& b) {
		// Index comes last to settle equal depths, since std::sort is not stable.
		return std::tie(a.SortingOrder, a.Depth, a.Index) < std::tie(b.SortingOrder, b.Depth, b.Index);
	});
	for (auto first = items.begin(); first != items.end();)
	{
		// Depths are measured from the run's first item, so runs cannot chain. With -5, -4.99995
		// and -4.99988 the third starts a new run: it is 0.00007 from its neighbour but 0.00012
		// from the first. Searching from first + 1 makes every run at least one item long, so the
		// loop advances.
		const auto last = std::find_if(first + 1, items.end(), [&](const SpriteDrawItem& item) {
			return item.SortingOrder != first->SortingOrder || item.Depth - first->Depth > DepthTolerance;
		});
		// Within a run the sorting order is equal, so the index alone decides.
		std::sort(first, last, [](const SpriteDrawItem& a, const SpriteDrawItem& b) { return a.Index < b.Index; });
		first = last;
	}
}

bool ComputeVisibleRect2D(const glm::mat4& viewProjection, glm::vec4& rect)
{
	// Each corner of the view is turned back into a world-space ray, which is then cut with the
	// plane. The result is the box around the four hits, so for a rotated camera it covers more
	// than the view itself.
	const glm::mat4 inverse = glm::inverse(viewProjection);
	const glm::vec2 corners[4] = { { -1.0f, -1.0f }, { 1.0f, -1.0f }, { 1.0f, 1.0f }, { -1.0f, 1.0f } };
	glm::vec2 min(std::numeric_limits<float>::max());
	glm::vec2 max(-std::numeric_limits<float>::max());
	for (const glm::vec2& corner : corners)
	{
		glm::vec4 nearPoint = inverse * glm::vec4(corner, -1.0f, 1.0f);
		glm::vec4 farPoint = inverse * glm::vec4(corner, 1.0f, 1.0f);
		// A w near 0 is a point at infinity, which the perspective divide cannot handle.
		if (std::abs(nearPoint.w) < 1e-6f || std::abs(farPoint.w) < 1e-6f)
			return false;
		nearPoint /= nearPoint.w;
		farPoint /= farPoint.w;
		const float dz = farPoint.z - nearPoint.z;
		// The ray runs parallel to the plane and never meets it at one point.
		if (std::abs(dz) < 1e-6f)
			return false;
		// Solves z = 0 along the ray: near z 5 and far z -15 give t = -5 / -20 = 0.25.
		const float t = -nearPoint.z / dz;
		const glm::vec2 hit = glm::vec2(nearPoint) + (glm::vec2(farPoint) - glm::vec2(nearPoint)) * t;
		min = glm::min(min, hit);
		max = glm::max(max, hit);
	}
	// Written only once all four corners have succeeded, so a failure leaves the caller's value
	// whole.
	rect = glm::vec4(min, max);
	return true;
}

// Both vectors are the caller's and are cleared first, so their memory can be reused from line to
// line.
void BuildLineRendererTriangles(const LineRendererComponent& line, const glm::mat4& world, const glm::vec3& cameraPosition,
	std::vector<glm::vec3>& points, std::vector<LineTriangle>& triangles)
{
	points.clear();
	triangles.clear();
	if (line.Positions.size() < 2)
		return;
	for (const glm::vec3& position : line.Positions)
		points.push_back(line.UseWorldSpace ? position : glm::vec3(world * glm::vec4(position, 1.0f)));
	// The closing copy of the first point makes the last segment an ordinary one: three looped
	// positions give four points, three segments and six triangles.
	if (line.Loop)
		points.push_back(points.front());

	const size_t n = points.size();
	// At least 1, because fewer than two positions returned above; the divisions by it are
	// therefore sound.
	const float last = float(n - 1);
	// Computes the two border points at point i. The tangent is the sum of the segments that meet
	// there, so neighbouring segments share one mitred edge and the longer one weighs more.
	auto edges = [&](size_t i, glm::vec3& left, glm::vec3& right) {
		glm::vec3 tangent(0.0f);
		if (i + 1 < n)
			tangent += points[i + 1] - points[i];
		if (i > 0)
			tangent += points[i] - points[i - 1];
		// In a loop the first and last points coincide, so points[n - 2] is the last distinct one.
		// Adding the chord across the seam leans both ends toward a shared direction.
		if (line.Loop && (i == 0 || i == n - 1))
			tangent += points[1] - points[n - 2];
		tangent = NormalizedOr(tangent, glm::vec3(1.0f, 0.0f, 0.0f));
		// Square to both the line and the ray from the camera, which turns the strip's flat side
		// to the viewer. World up is used where the line runs straight at the camera.
		const glm::vec3 side = NormalizedOr(glm::cross(tangent, points[i] - cameraPosition), glm::vec3(0.0f, 1.0f, 0.0f));
		const float t = float(i) / last;
		// Widths of 0.2 and 0.6 at t = 0.5 give a width of 0.4, so 0.2 to each side.
		const float halfWidth = ((1.0f - t) * line.StartWidth + t * line.EndWidth) * 0.5f;
		left = points[i] - side * halfWidth;
		right = points[i] + side * halfWidth;
	};

	glm::vec3 left0, right0, left1, right1;
	edges(0, left0, right0);
	for (size_t i = 0; i + 1 < n; ++i)
	{
		edges(i + 1, left1, right1);
		const float t0 = float(i) / last;
		const float t1 = float(i + 1) / last;
		// A triangle has a single colour, so a segment takes the mean of its two ends: the first
		// of four segments gets the mix at 0.125.
		const glm::vec4 color = (glm::mix(line.StartColor, line.EndColor, t0) + glm::mix(line.StartColor, line.EndColor, t1)) * 0.5f;
		// Both triangles share the diagonal from left0 to right1; u runs along the whole line and
		// v from left to right.
		triangles.push_back({ left0, right0, right1, { t0, 0.0f }, { t0, 1.0f }, { t1, 1.0f }, color });
		triangles.push_back({ left0, right1, left1, { t0, 0.0f }, { t1, 1.0f }, { t1, 0.0f }, color });
		// The end edge becomes the next start edge, so adjacent segments meet without a gap.
		left0 = left1;
		right0 = right1;
	}
}

namespace {
	void RenderLineRenderers(Scene& scene, const glm::vec3& cameraPosition)
	{
		EntityRegistry& registry = scene.Registry;
		// Shared by all lines of this pass to save allocations.
		std::vector<glm::vec3> points;
		std::vector<LineTriangle> triangles;
		for (EntityId entity : registry.ViewOf<LineRendererComponent, TransformComponent>())
		{
			const auto& line = registry.Get<LineRendererComponent>(entity);
			if (!line.Enabled || line.Positions.size() < 2 || !scene.IsEntityVisible(entity))
				continue;
			BuildLineRendererTriangles(line, registry.Get<TransformComponent>(entity).GetWorldTransform(), cameraPosition, points, triangles);
			for (const LineTriangle& triangle : triangles)
				Renderer2D::DrawTriangle(triangle.P0, triangle.P1, triangle.P2, triangle.UV0, triangle.UV1, triangle.UV2, nullptr,
					triangle.Color, int(entity));
		}
	}
}

void SceneRenderer::RenderScene2D(Scene& scene, const glm::mat4& viewProjection, const glm::mat4& view, const glm::vec3& cameraPosition)
{
	EntityRegistry& registry = scene.Registry;
	Renderer2D::BeginScene(viewProjection);

	std::vector<Light2DData> lights;
	for (EntityId entity : registry.ViewOf<TransformComponent, Light2DComponent>())
	{
		const auto& light = registry.Get<Light2DComponent>(entity);
		if (!light.Enabled || !scene.IsEntityVisible(entity))
			continue;
		// The component's own translation, not the world position.
		const auto& transform = registry.Get<TransformComponent>(entity);
		// Used directly as radians, while the cone angles are in degrees and converted.
		const float angle = transform.Rotation.z;
		lights.push_back({ glm::vec2(transform.Translation), light.Radius, light.LightType, light.Color, light.Intensity,
			glm::vec2(std::cos(angle), std::sin(angle)), std::cos(glm::radians(light.InnerAngle)),
			std::cos(glm::radians(light.OuterAngle)), light.ZDistance });
	}
	Renderer2D::SetLights(lights);

	SceneDrawingState& state = SceneDrawingState::Of(scene);
	// On failure the rectangle keeps its previous value, so readers must check the flag first. Set
	// before the tilemaps are drawn.
	state.CameraViewRectValid = ComputeVisibleRect2D(viewProjection, state.CameraViewRect);

	std::vector<SpriteDrawItem> items;
	// The third row of the view matrix: its dot product with a world position is the view-space z,
	// without a full matrix product.
	const glm::vec4 depthRow(view[0][2], view[1][2], view[2][2], view[3][2]);
	auto append = [&](EntityId entity, int32_t order, bool tilemap) {
		const glm::mat4 world = registry.Get<TransformComponent>(entity).GetWorldTransform();
		// The size before the push is the item's index. Tilemaps are appended first, so at equal
		// order and depth they are drawn before sprites.
		items.push_back({ order, glm::dot(depthRow, world[3]), uint32_t(items.size()), entity, tilemap, world });
	};
	for (EntityId entity : registry.ViewOf<TransformComponent, TilemapComponent>())
	{
		const auto& tilemap = registry.Get<TilemapComponent>(entity);
		if (tilemap.Enabled && scene.IsEntityVisible(entity))
			append(entity, tilemap.SortingOrder, true);
	}
	for (EntityId entity : registry.ViewOf<SpriteComponent, TransformComponent>())
	{
		const auto& sprite = registry.Get<SpriteComponent>(entity);
		if (sprite.Enabled && scene.IsEntityVisible(entity))
			append(entity, sprite.SortingOrder, false);
	}
	SortSpriteDrawItems(items);
	for (const SpriteDrawItem& item : items)
	{
		if (item.IsTilemap)
			DrawTilemap(scene, item.Entity);
		else
			Renderer2D::DrawSprite(item.World, registry.Get<SpriteComponent>(item.Entity), int(item.Entity));
	}

	// The first two rows of the view matrix's rotation are the camera's right and up axes in world
	// space.
	const glm::vec3 cameraRight = glm::normalize(glm::vec3(view[0][0], view[1][0], view[2][0]));
	const glm::vec3 cameraUp = glm::normalize(glm::vec3(view[0][1], view[1][1], view[2][1]));
	// The batch ends before the depth test changes, so that sprites gathered so far do not share
	// one with the depth-tested draws.
	Renderer2D::BreakBatch();
	Renderer2D::SetDepthTest(true);
	RenderParticleSystems(scene, cameraRight, cameraUp);
	RenderGpuParticles(scene, cameraRight, cameraUp, viewProjection);
	RenderLineRenderers(scene, cameraPosition);
	DebugDraw::Render();
	Renderer2D::BreakBatch();
	Renderer2D::SetDepthTest(false);

	// Circles and text are outside the sorted list: they follow registry order and are drawn after
	// all of the above, whatever their depth.
	for (EntityId entity : registry.ViewOf<TransformComponent, CircleComponent>())
	{
		const auto& circle = registry.Get<CircleComponent>(entity);
		if (circle.Enabled && scene.IsEntityVisible(entity))
			Renderer2D::DrawCircle(registry.Get<TransformComponent>(entity).GetWorldTransform(), circle.Color, circle.Thickness,
				circle.Fade, int(entity));
	}

	// Text is not pickable: it carries no entity id.
	for (EntityId entity : registry.ViewOf<TransformComponent, TextComponent>())
	{
		const auto& text = registry.Get<TextComponent>(entity);
		if (!text.Enabled || !text.FontRef || !scene.IsEntityVisible(entity))
			continue;
		TextParams params;
		params.Color = text.Color;
		params.FontSize = text.Scaling;
		params.Anchor = uint32_t(text.Anchor);
		params.MaxWidth = text.MaxWidth;
		params.MaxHeight = text.MaxHeight;
		params.Kerning = text.Kerning;
		params.LineSpacing = text.ExtraLineSpacing;
		params.RichText = text.RichText;
		Renderer2D::DrawString(text.Text, text.FontRef, registry.Get<TransformComponent>(entity).GetWorldTransform(), params, -1);
	}

	Renderer2D::EndScene();
}

}
