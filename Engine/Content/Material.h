#pragma once

#include "Asset/Asset.h"
#include "Renderer/Buffer.h"
#include "Renderer/Shader.h"
#include "Renderer/ShaderBindings.h"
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

	// Fits Params to the block ResolvedShader's reflection reports at binding 30: left alone
	// while the shader is not built; cleared (and the buffer dropped) without a shader or block.
	void ResizeUniformData();
	// Mirrors Params into ParamsBuffer, re-creating the buffer only when the size changed;
	// drops the buffer while Params is empty.
	void UploadUniforms();

	Ref<Texture2D> AlbedoMap;
	Ref<Texture2D> NormalMap;
	Ref<Texture2D> MetallicRoughnessMap;
	Ref<Texture2D> AOMap;
	Ref<Texture2D> EmissiveMap;
	AssetHandle Shader = 0;                                          // the shader asset; 0: built-in
	Ref<Zelvane::Shader> ResolvedShader;                             // set by whoever loads or builds the material
	std::vector<uint8_t> Params;                                     // the shader's block at binding 30
	std::unordered_map<std::string, AssetHandle> Textures;           // by sampler name, as the file stores them
	std::unordered_map<std::string, Ref<Texture2D>> ResolvedTextures; // what is bound, by sampler name
	Ref<UniformBuffer> ParamsBuffer;
	uint32_t ParamsBufferSize = 0;
};

// The first uniform block of the reflection at the material binding; null when there is none.
const ShaderUniformBuffer* FindMaterialParamsBlock(const ShaderReflection& reflection);

}
