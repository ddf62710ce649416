#pragma once

#include "Asset/Asset.h"
#include "Renderer/Buffer.h"
#include "Renderer/Shader.h"
#include "Renderer/Texture.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zelvane {

// Surface values of the physically based shading; material slots may override each of them.
struct MaterialValues
{
	glm::vec4 Albedo = glm::vec4(1.0f);
	float Metallic = 0.0f;
	float Roughness = 0.5f;
	glm::vec3 Emissive = glm::vec3(0.0f);
	float EmissiveStrength = 1.0f;
	bool TwoSided = false;
	float AlphaCutoff = 0.0f;
};

class Material : public Asset, public MaterialValues
{
public:
	static AssetType GetStaticType() { return AssetType::Material; }
	AssetType GetAssetType() const override { return GetStaticType(); }

	// Builds the uniform buffer at binding 30 from UniformData (re-created only when its size
	// changed) and uploads it; drops the buffer while UniformData is empty.
	void UploadUniforms();

	Ref<Zelvane::Shader> Shader;                             // null: the built-in shader
	std::vector<uint8_t> UniformData;                        // the shader's block at binding 30
	std::unordered_map<std::string, Ref<Texture2D>> Textures; // by sampler name
	Ref<Zelvane::UniformBuffer> UniformBuffer;

private:
	uint32_t m_UniformBufferSize = 0;
};

}
