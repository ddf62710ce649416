#pragma once

#include "Core/Ref.h"
#include "Scene/Registry/EntityId.h"
#include "Scene/Scene.h"
#include "SceneDrawing/UIElementDrawing.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zelvane {

class MeshSource;
class Texture2D;
struct MaterialSlot;

struct PreviousViewProjection
{
	glm::mat4 ViewProjection = glm::mat4(1.0f);
	bool Valid = false;
};

// One transparent mesh or submesh of the frame's transparent pass. It points into the
// components it came from, which the pass does not change while it runs.
struct TransparentDrawItem
{
	glm::mat4 World = glm::mat4(1.0f);
	const Ref<MeshSource>* Mesh = nullptr;
	const MaterialSlot* Slot = nullptr;
	EntityId Entity = NullEntity;
	float Distance = 0.0f; // from the camera to the translation of World
	const std::vector<glm::mat4>* BoneMatrices = nullptr;
	int32_t SubmeshIndex = -1;
	uint32_t Layer = 0;
};

// What the scene's drawing keeps of one scene from draw to draw, held in the scene's drawing slot.
struct SceneDrawingState final : SceneDrawingSlot
{
	bool ShadowCasterValid = false;
	std::string LightSignature;
	EntityId ShadowCasterEntity = 0;
	std::unordered_map<EntityId, int32_t> SpotShadowSlots; // spot light -> shadow slot 0..3, this frame
	std::unordered_map<uint64_t, PreviousViewProjection> PreviousViewProjections;
	Ref<Texture2D> EnvironmentMapTexture;
	std::string LoadedEnvironmentMap;
	glm::vec4 CameraViewRect = glm::vec4(0.0f); // min x, min y, max x, max y
	bool CameraViewRectValid = false;
	// Set by RenderOverlayUI while it draws: where hit rectangles go, and whether the overlay is
	// flipped vertically (Direct3D 12).
	std::vector<UIHitRect>* UIHitList = nullptr;
	bool UIFlipY = false;
	std::vector<TransparentDrawItem> TransparentItems; // reused from frame to frame
	std::vector<UIDrawList> UIDrawLists;               // one per canvas drawn

	~SceneDrawingState() override;
	void InvalidateEnvironmentMap() override;

	// The scene's state, made on first use.
	static SceneDrawingState& Of(Scene& scene);
};

}
