/*
 * Holds the settings of navigation agents and surfaces as plain data, with an agent's runtime
 * state kept in the same struct as its settings.
 */
#pragma once

#include <glm/glm.hpp>

#include <cstdint>

namespace Zelvane {

struct NavMeshAgentComponent
{
	bool Enabled = true;
	float Speed = 3.5f;
	float Acceleration = 8.0f;
	float AngularSpeed = 360.0f; // degrees per second
	float StoppingDistance = 0.1f;
	float Radius = 0.4f;
	float Height = 2.0f;
	float SeparationWeight = 2.0f;
	bool AutoBraking = true;
	bool UpdateRotation = true;
	uint32_t CullingMask = 0xFFFFFFFF;
	// Runtime.
	int32_t AgentIndex = 0; // crowd slot; negative = not registered
	// ClearRuntimeHandles resets this together with AgentIndex, so that a copied agent doesn't
	// keep the original's registration.
	int32_t MeshEpoch = 0;
	glm::vec3 Destination = glm::vec3(0.0f);
	bool HasDestination = false;
	bool TargetDirty = false;
	bool IsStopped = false;
	glm::vec3 Velocity = glm::vec3(0.0f);
};

struct NavMeshSurfaceComponent
{
	bool Enabled = true;
	float CellSize = 0.3f;
	float CellHeight = 0.2f;
	// Separate from the agent component's Radius and Height: the defaults agree, but changing one
	// side leaves the other as it was.
	float AgentRadius = 0.4f;
	float AgentHeight = 2.0f;
	float AgentMaxClimb = 0.4f;
	float AgentMaxSlope = 45.0f; // degrees
	uint32_t CullingMask = 0xFFFFFFFF;
};

}
