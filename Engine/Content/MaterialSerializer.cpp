/*
 * Converts materials to and from YAML text. Loading parses the file, fills a new material from the
 * keys present, resolves its textures and shader, sizes the parameter bytes from the shader's
 * reflection, fills them by member name and finally uploads them. Saving walks the same structure
 * in the other direction. Both directions share one table of texture maps and one classification
 * of uniform types, so what is written can be read back. YAML errors thrown anywhere during
 * reading end up in Load, which turns them into a failed load.
 */
#include "Content/MaterialSerializer.h"

#include "Asset/AssetManager.h"
#include "Content/Material.h"
#include "Content/RenderTextureAsset.h"
#include "Core/Log.h"
#include "Files/VFS.h"
#include "Utils/YamlValues.h"

#include <yaml-cpp/yaml.h>

#include <cstring>

namespace Zelvane {

namespace {
	// Pairs a file key with the material field it fills. Reading and writing both loop over the
	// table below, so a map added there is handled in both directions.
	struct TextureMap
	{
		const char* Key;
		Ref<Texture2D> Material::*Field;
	};
	constexpr TextureMap TextureMaps[] = {
		{ "AlbedoMap", &Material::AlbedoMap },
		{ "NormalMap", &Material::NormalMap },
		{ "MetallicRoughnessMap", &Material::MetallicRoughnessMap },
		{ "AOMap", &Material::AOMap },
		{ "EmissiveMap", &Material::EmissiveMap },
	};

	// Floats of a FloatN member, 4-byte integers of Int, UInt and Bool; 0 for the kinds the file
	// does not carry.
	uint32_t FloatCount(ShaderUniformType type)
	{
		switch (type)
		{
			case ShaderUniformType::Float: return 1;
			case ShaderUniformType::Float2: return 2;
			case ShaderUniformType::Float3: return 3;
			case ShaderUniformType::Float4: return 4;
			default: return 0;
		}
	}
	bool IsInteger(ShaderUniformType type)
	{
		return type == ShaderUniformType::Int || type == ShaderUniformType::UInt || type == ShaderUniformType::Bool;
	}

	// Copies through memcpy because a byte vector promises no alignment for T at a given offset. A
	// value that would run past the end reads as zero.
	template<typename T>
	T ValueAt(const std::vector<uint8_t>& bytes, size_t offset)
	{
		T value {};
		if (offset + sizeof(T) <= bytes.size())
			std::memcpy(&value, bytes.data() + offset, sizeof(T));
		return value;
	}

	void EmitParams(YAML::Emitter& out, const ShaderUniformBuffer& block, const std::vector<uint8_t>& params)
	{
		out << YAML::Key << "Params" << YAML::Value << YAML::BeginMap;
		for (const ShaderUniform& member : block.Members)
		{
			const uint32_t floats = FloatCount(member.Type);
			// Members of other kinds, such as matrices, are left out of the file, and ReadParams
			// skips them by the same test.
			if (floats == 0 && !IsInteger(member.Type))
				continue;
			out << YAML::Key << member.Name << YAML::Value;
			if (member.Type == ShaderUniformType::Float)
				out << ValueAt<float>(params, member.Offset);
			else if (floats)
			{
				out << YAML::Flow << YAML::BeginSeq;
				for (uint32_t i = 0; i < floats; i++)
					out << ValueAt<float>(params, member.Offset + 4 * i);
				out << YAML::EndSeq;
			}
			else if (member.Type == ShaderUniformType::UInt)
				out << ValueAt<uint32_t>(params, member.Offset);
			else
				out << ValueAt<int32_t>(params, member.Offset);
		}
		out << YAML::EndMap;
	}

	// Each value only where it fits; an unconvertible number gives 0.
	void ReadParams(const YAML::Node& params, const ShaderUniformBuffer& block, std::vector<uint8_t>& bytes)
	{
		for (const ShaderUniform& member : block.Members)
		{
			const YAML::Node value = params[member.Name];
			const uint32_t floats = FloatCount(member.Type);
			// A member missing from the file keeps the bytes it has, which are zero in a newly
			// sized block.
			if (!value || (floats == 0 && !IsInteger(member.Type)))
				continue;
			const size_t size = floats ? 4 * floats : 4;
			// The whole value has to fit: a Float3 at offset 8 ends at byte 20, so it is skipped
			// when only 16 bytes exist.
			if (size_t(member.Offset) + size > bytes.size())
				continue;
			uint8_t* at = bytes.data() + member.Offset;
			if (member.Type == ShaderUniformType::Float)
			{
				const float number = value.as<float>(0.0f);
				std::memcpy(at, &number, 4);
			}
			else if (floats)
			{
				for (uint32_t i = 0; i < floats; i++)
				{
					// Missing elements become 0, as does everything when the value is not a
					// sequence: [1, 2] for a Float4 stores 1, 2, 0, 0.
					const float number = value.IsSequence() && i < value.size() ? value[i].as<float>(0.0f) : 0.0f;
					std::memcpy(at + 4 * i, &number, 4);
				}
			}
			else if (member.Type == ShaderUniformType::UInt)
			{
				const uint32_t number = value.as<uint32_t>(0u);
				std::memcpy(at, &number, 4);
			}
			else
			{
				int32_t number = value.as<int32_t>(0);
				// Any nonzero number is stored as exactly 1, so 5 becomes 1.
				if (member.Type == ShaderUniformType::Bool)
					number = number != 0 ? 1 : 0;
				std::memcpy(at, &number, 4);
			}
		}
	}

	// Elements 0 to count-1 of a sequence as floats; fewer elements or a non-number throws.
	template<int N>
	void ReadFloatsStrict(const YAML::Node& node, glm::vec<N, float>& out)
	{
		// Throwing here rejects the entire material, unlike the lenient parameter reading above.
		// Surplus elements are ignored.
		if (!node.IsSequence() || node.size() < size_t(N))
			throw YAML::TypedBadConversion<float>(node.Mark());
		for (int i = 0; i < N; i++)
			out[i] = node[i].as<float>();
	}

	// Absent keys leave the defaults of MaterialValues in place. A present but unconvertible
	// surface value or map handle throws, except for AlphaCutoff, which keeps its default, and the
	// shader handle, which falls back to 0.
	Ref<Material> ReadMaterial(const YAML::Node& data, AssetHandle handle)
	{
		Ref<Material> material = Ref<Material>::Create();
		material->Handle = handle;

		if (const YAML::Node node = data["Albedo"])
			ReadFloatsStrict(node, material->Albedo);
		if (const YAML::Node node = data["Metallic"])
			material->Metallic = node.as<float>();
		if (const YAML::Node node = data["Roughness"])
			material->Roughness = node.as<float>();
		if (const YAML::Node node = data["Emissive"])
			ReadFloatsStrict(node, material->Emissive);
		if (const YAML::Node node = data["EmissiveStrength"])
			material->EmissiveStrength = node.as<float>();
		if (const YAML::Node node = data["TwoSided"])
			material->TwoSided = node.as<bool>();
		if (const YAML::Node node = data["AlphaCutoff"])
			material->AlphaCutoff = node.as<float>(material->AlphaCutoff);

		for (const TextureMap& map : TextureMaps)
			if (const YAML::Node node = data[map.Key])
				(*material).*map.Field = RenderTextureAsset::ResolveTexture(node.as<uint64_t>());

		if (const YAML::Node node = data["Shader"])
			material->Shader = node.as<uint64_t>(0);
		if (material->Shader)
			material->ResolvedShader = AssetManager::GetAsset<Shader>(material->Shader);

		// This must come after the shader is resolved and before ReadParams, which writes only
		// within the current size of Params and would skip every member of an empty list.
		material->ResizeUniformData();
		const ShaderUniformBuffer* block = material->ResolvedShader ? FindMaterialParamsBlock(material->ResolvedShader->GetReflection()) : nullptr;
		if (const YAML::Node params = data["Params"]; block && params && params.IsMap())
			ReadParams(params, *block, material->Params);

		if (const YAML::Node textures = data["Textures"]; textures && textures.IsMap())
		{
			for (const auto& entry : textures)
			{
				if (!entry.first.IsScalar() && !entry.first.IsNull())
					throw YAML::TypedBadConversion<std::string>(entry.first.Mark());
				// A plain null key in YAML arrives as a null node without text, so its name is put
				// back by hand.
				const std::string name = entry.first.IsNull() ? "null" : entry.first.Scalar();
				const AssetHandle texture = entry.second.as<uint64_t>(0);
				// The handle is stored even when no texture resolves, so that saving the material
				// writes the reference out again.
				material->Textures[name] = texture;
				if (Ref<Texture2D> resolved = RenderTextureAsset::ResolveTexture(texture))
					material->ResolvedTextures[name] = std::move(resolved);
			}
		}

		// Uploading comes last so that the buffer receives the values just read.
		material->UploadUniforms();
		return material;
	}
}

void MaterialAssetSerializer::Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const
{
	const Ref<Material> material = asset.As<Material>();
	if (!material)
		return;

	YAML::Emitter out;
	out << YAML::BeginMap << YAML::Key << "Material" << YAML::Value << YAML::BeginMap;
	out << YAML::Key << "Albedo" << YAML::Value << material->Albedo;
	out << YAML::Key << "Metallic" << YAML::Value << material->Metallic;
	out << YAML::Key << "Roughness" << YAML::Value << material->Roughness;
	out << YAML::Key << "Emissive" << YAML::Value << material->Emissive;
	out << YAML::Key << "EmissiveStrength" << YAML::Value << material->EmissiveStrength;
	out << YAML::Key << "TwoSided" << YAML::Value << material->TwoSided;
	out << YAML::Key << "AlphaCutoff" << YAML::Value << material->AlphaCutoff;
	for (const TextureMap& map : TextureMaps)
	{
		const Ref<Texture2D>& texture = (*material).*map.Field;
		// An unset map is written as handle 0, so all five keys are present in a saved file.
		out << YAML::Key << map.Key << YAML::Value << uint64_t(texture ? texture->Handle : AssetHandle(0));
	}
	out << YAML::Key << "Shader" << YAML::Value << uint64_t(material->Shader);

	// Member names, types and offsets come only from the reflection, so the parameters are written
	// only when a resolved shader has the block.
	const ShaderUniformBuffer* block = material->ResolvedShader ? FindMaterialParamsBlock(material->ResolvedShader->GetReflection()) : nullptr;
	if (block && !material->Params.empty())
		EmitParams(out, *block, material->Params);
	if (!material->Textures.empty())
	{
		out << YAML::Key << "Textures" << YAML::Value << YAML::BeginMap;
		for (const auto& [name, handle] : material->Textures)
			out << YAML::Key << name << YAML::Value << uint64_t(handle);
		out << YAML::EndMap;
	}
	out << YAML::EndMap << YAML::EndMap;

	WriteAssetFile(metadata, out.c_str());
}

bool MaterialAssetSerializer::Load(const AssetMetadata& metadata, Ref<Asset>& asset) const
{
	const std::string path = ResolveAssetPath(metadata).string();
	try
	{
		const YAML::Node root = YAML::Load(VFS::Get().ReadText(path));
		// The map test comes first because subscripting a scalar node throws. Empty text parses to
		// a null node and fails here without an error being logged.
		if (!root.IsMap() || !root["Material"])
			return false;
		const YAML::Node data = root["Material"];
		// The caller's reference is assigned only once ReadMaterial has returned, so an exception
		// leaves it as it was.
		asset = ReadMaterial(data, metadata.Handle);
		return true;
	}
	catch (const YAML::Exception& error)
	{
		ZV_CORE_ERROR("[Assets] Material file '{0}' is malformed: {1}", path, error.what());
		return false;
	}
}

}
