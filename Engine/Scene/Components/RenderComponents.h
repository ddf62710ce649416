#pragma once

#include "Asset/Asset.h"
#include "Content/TilemapAsset.h"
#include "Content/Material.h"
#include "Content/MaterialSlot.h"
#include "Content/Mesh.h"
#include "Core/Ref.h"
#include "Scene/SceneCamera.h"
#include "Content/Font.h"
#include "Renderer2D/SpriteComponent.h"
#include "Renderer/Texture.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace Zelvane {

struct CameraComponent
{
	bool Enabled = true;
	SceneCamera Camera;
	bool Primary = true;
	bool FixedAspectRatio = false;
	AssetHandle TargetTexture = 0; // a render texture; 0 renders to the window
	uint32_t CullingMask = 0xFFFFFFFF;
};

struct MeshComponent
{
	bool Enabled = true;
	AssetHandle Mesh = 0;
	Ref<Zelvane::Mesh> MeshRef; // runtime
	int32_t SubmeshIndex = -1;  // negative draws every submesh
	MaterialSlot BaseMaterial;
	std::vector<MaterialSlot> MaterialSlots; // per material index; used while SubmeshIndex < 0
	bool LightmapStatic = false;
	float LightmapTexelScale = 1.0f;
	glm::vec4 LightmapScaleOffset = glm::vec4(1.0f, 1.0f, 0.0f, 0.0f);
	int32_t LightmapIndex = -1; // reset to -1 by every load
};

struct LODLevel
{
	AssetHandle Mesh = 0; // 0 keeps the entity's own mesh
	int32_t SubmeshIndex = -1;
	float Threshold = 0.5f;
};

struct LODGroupComponent
{
	bool Enabled = true;
	std::vector<LODLevel> Levels; // finest first
	int32_t CurrentLevel = -1;    // runtime
};

struct CircleComponent
{
	bool Enabled = true;
	glm::vec4 Color = glm::vec4(0.0f);
	float Thickness = 1.0f;
	float Fade = 0.5f;
};

struct TextComponent
{
	bool Enabled = true;
	AssetHandle FontHandle = 0;
	Ref<Font> FontRef; // runtime
	std::string Text;
	// The text drawing parameters, in their order.
	glm::vec4 Color = glm::vec4(0.0f);
	float Scaling = 1.0f;
	int32_t Anchor = 6; // TextAnchor BottomLeft
	float MaxWidth = 1000.0f;
	float MaxHeight = 0.0f; // runtime; 0 = no limit
	float Kerning = 0.0f;
	float ExtraLineSpacing = 0.0f;
	bool RichText = true;
};

struct LineRendererComponent
{
	bool Enabled = true;
	std::vector<glm::vec3> Positions = { glm::vec3(0.0f), glm::vec3(1.0f, 0.0f, 0.0f) };
	float StartWidth = 0.1f;
	float EndWidth = 0.1f;
	glm::vec4 StartColor = glm::vec4(1.0f);
	glm::vec4 EndColor = glm::vec4(1.0f);
	bool Loop = false;
	bool UseWorldSpace = true;
};

// Cell size and layout come from the entity's GridComponent, else its parent's.
struct TilemapComponent
{
	bool Enabled = true;
	AssetHandle TilemapData = 0;
	AssetHandle Palette = 0;
	glm::vec4 TintColor = glm::vec4(1.0f);
	int32_t SortingOrder = 0;
	bool GenerateCollider = false;
	float Friction = 0.6f;
	float Restitution = 0.0f;
	Ref<TilemapAsset> TilemapRef; // runtime
	uint64_t RuntimeBody = 0;     // runtime: 2D body of the tile colliders
};

}
