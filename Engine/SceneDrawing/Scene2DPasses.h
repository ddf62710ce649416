#pragma once

#include "Scene/Registry/EntityId.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace Zelvane {

struct LineRendererComponent;

// One tilemap or sprite of the sorted 2D list.
struct SpriteDrawItem
{
	int32_t SortingOrder = 0;
	float Depth = 0.0f; // view-space z of the entity's world position
	uint32_t Index = 0; // insertion order: tilemaps first, then sprites
	EntityId Entity = NullEntity;
	bool IsTilemap = false;
	glm::mat4 World = glm::mat4(1.0f);
};

// By sorting order, then farther first, except that a run of depths within 1e-4 of the run's
// farthest keeps insertion order.
void SortSpriteDrawItems(std::vector<SpriteDrawItem>& items);

// The part of the plane z = 0 that viewProjection sees as (min x, min y, max x, max y); false,
// leaving rect as it was, when a corner ray has no usable intersection with the plane.
bool ComputeVisibleRect2D(const glm::mat4& viewProjection, glm::vec4& rect);

struct LineTriangle
{
	glm::vec3 P0, P1, P2;
	glm::vec2 UV0, UV1, UV2;
	glm::vec4 Color;
};

// The camera-facing strip of a line renderer: two triangles per segment; none under two positions.
void BuildLineRendererTriangles(const LineRendererComponent& line, const glm::mat4& world, const glm::vec3& cameraPosition,
	std::vector<glm::vec3>& points, std::vector<LineTriangle>& triangles);

}
