/*
 * Holds one sprite's look and draw settings; each asset handle, 0 by default, is paired with a
 * runtime reference to the loaded object, and the default UVRect spans 0 to 1.
 */
#pragma once

#include "Asset/Asset.h"
#include "Content/Material.h"
#include "Core/Ref.h"
#include "Renderer/Texture.h"

#include <glm/glm.hpp>

#include <cstdint>

namespace Zelvane {

struct SpriteComponent
{
	bool Enabled = true;
	glm::vec4 Color = glm::vec4(1.0f);
	AssetHandle TextureHandle = 0;
	Ref<Texture2D> TextureRef; // runtime
	float TilingFactor = 1.0f;
	int32_t SortingOrder = 0;
	glm::vec4 UVRect = glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
	bool CastShadows = false;
	AssetHandle NormalHandle = 0;
	Ref<Texture2D> NormalRef; // runtime
	AssetHandle MaterialHandle = 0;
	Ref<Material> MaterialRef; // runtime
};

}
