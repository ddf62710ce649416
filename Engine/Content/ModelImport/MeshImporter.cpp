#include "Content/ModelImport/MeshImporter.h"

#include "Content/Animation.h"
#include "Content/LightmapUV.h"
#include "Content/MeshAssetSerializers.h"
#include "Content/ModelImport/AnimationImporter.h"
#include "Core/Log.h"
#include "OS/FileSystem.h"
#include "Utils/YamlValues.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <system_error>

namespace Zelvane {

namespace {
	namespace fs = std::filesystem;

	constexpr unsigned int ImportFlags = aiProcess_CalcTangentSpace | aiProcess_JoinIdenticalVertices | aiProcess_Triangulate
		| aiProcess_GenSmoothNormals | aiProcess_LimitBoneWeights | aiProcess_ImproveCacheLocality | aiProcess_GlobalScale;
	constexpr unsigned int RebuildFlags = ImportFlags & ~unsigned(aiProcess_LimitBoneWeights);
	constexpr unsigned int FlattenFlags = RebuildFlags | aiProcess_PreTransformVertices;
	static_assert(ImportFlags == 0x8000A4B && RebuildFlags == 0x800084B && FlattenFlags == 0x800094B);

	constexpr size_t ShaderBoneLimit = 128;

	glm::mat4 ToGlm(const aiMatrix4x4& m)
	{
		return glm::mat4(m.a1, m.b1, m.c1, m.d1, m.a2, m.b2, m.c2, m.d2, m.a3, m.b3, m.c3, m.d3, m.a4, m.b4, m.c4, m.d4);
	}

	aiMatrix4x4 ToAssimp(const glm::mat4& m)
	{
		return aiMatrix4x4(m[0][0], m[1][0], m[2][0], m[3][0], m[0][1], m[1][1], m[2][1], m[3][1], m[0][2], m[1][2], m[2][2], m[3][2],
			m[0][3], m[1][3], m[2][3], m[3][3]);
	}

	int32_t MetadataInt(const aiMetadata& metadata, const char* key, int32_t fallback)
	{
		int32_t value = fallback;
		return metadata.Get(key, value) ? value : fallback;
	}


	void FailedToLoad(const fs::path& source, const Assimp::Importer& importer)
	{
		ZV_CORE_ERROR("MeshImporter: failed to load '{0}': {1}", source.string(), importer.GetErrorString());
	}

	bool IsUsable(const aiScene* scene) { return scene && !(scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) && scene->mRootNode; }

	// The importer hands its scene out read-only; the axis turn is the one edit made to it.
	void TurnRoot(const aiScene& scene)
	{
		aiNode& root = *scene.mRootNode;
		root.mTransformation = ToAssimp(ComputeAxisConversion(scene)) * root.mTransformation;
	}

	// Appends the mesh as one submesh over the lists; the caller fills in what differs.
	Submesh& AppendSubmesh(const aiMesh& mesh, std::vector<MeshVertex>& vertices, std::vector<uint32_t>& indices,
		std::vector<Submesh>& submeshes)
	{
		Submesh& submesh = submeshes.emplace_back();
		submesh.BaseVertex = uint32_t(vertices.size());
		submesh.BaseIndex = uint32_t(indices.size());
		submesh.MaterialIndex = mesh.mMaterialIndex;
		submesh.Name = mesh.mName.C_Str();
		AppendMeshVertices(mesh, vertices);
		AppendMeshIndices(mesh, submesh.BaseVertex, indices);
		submesh.IndexCount = uint32_t(indices.size()) - submesh.BaseIndex;
		return submesh;
	}

	Ref<MeshSource> WithLightmapUVs(std::vector<MeshVertex> vertices, std::vector<uint32_t> indices, std::vector<Submesh> submeshes)
	{
		GenerateLightmapUVs(vertices, indices, submeshes);
		return CreateMeshSource(std::move(vertices), std::move(indices), std::move(submeshes));
	}

	// Puts the weight into the vertex's first empty slot; a fifth weight is dropped.
	void AddInfluence(BoneInfluence& influence, int32_t bone, float weight)
	{
		for (int slot = 0; slot < 4; slot++)
			if (influence.BoneIDs[slot] < 0)
			{
				influence.BoneIDs[slot] = bone;
				influence.Weights[slot] = weight;
				return;
			}
	}

	void Normalise(BoneInfluence& influence)
	{
		const float sum = influence.Weights[0] + influence.Weights[1] + influence.Weights[2] + influence.Weights[3];
		if (sum > 0.0f)
			for (float& weight : influence.Weights)
				weight /= sum;
	}
}

MeshImportSettings LoadMeshImportSettings(const fs::path& source)
{
	const fs::path path = GetImportSettingsPath(source);
	MeshImportSettings settings;
	std::error_code error;
	if (!fs::exists(path, error) || error)
		return settings;
	try
	{
		const YAML::Node root = Yaml::LoadWithoutAliases(FileSystem::ReadText(path.string()));
		if (!root.IsMap())
			return settings;
		settings.Scale = Yaml::ReadOr(root["Scale"], settings.Scale);
		settings.PreserveHierarchy = Yaml::ReadOr(root["PreserveHierarchy"], settings.PreserveHierarchy);
		settings.BakeAxisConversion = Yaml::ReadOr(root["BakeAxisConversion"], settings.BakeAxisConversion);
	}
	catch (const std::exception& exception)
	{
		ZV_CORE_WARN("MeshImporter: could not read '{0}' ({1}); using default import settings.", path.string(), exception.what());
		return MeshImportSettings();
	}
	return settings;
}

Ref<MeshSource> ImportMesh(const fs::path& source, const MeshImportSettings& settings)
{
	const std::string path = source.string();
	Assimp::Importer importer;
	importer.SetPropertyFloat(AI_CONFIG_GLOBAL_SCALE_FACTOR_KEY, settings.Scale > 0.0f ? settings.Scale : 1.0f);
	importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);

	const aiScene* scene = importer.ReadFile(path, ImportFlags);
	if (!scene || !scene->mRootNode)
		return FailedToLoad(source, importer), nullptr;

	Ref<MeshSource> built;
	const bool skinned = scene->mNumAnimations > 0
		|| std::any_of(scene->mMeshes, scene->mMeshes + scene->mNumMeshes, [](const aiMesh* mesh) { return mesh->mNumBones > 0; });
	if (skinned)
	{
		built = BuildSkinnedMesh(*scene);
	}
	else if (settings.PreserveHierarchy)
	{
		scene = importer.ReadFile(path, RebuildFlags);
		if (!IsUsable(scene))
			return FailedToLoad(source, importer), nullptr;
		if (!settings.BakeAxisConversion)
			TurnRoot(*scene);
		built = BuildHierarchyMesh(*scene);
		if (built)
			ZV_CORE_INFO("MeshImporter: '{0}' keeps its hierarchy: {1} nodes, {2} submeshes (scale {3}).", path, built->Nodes.size(),
				built->Submeshes.size(), settings.Scale);
	}
	else
	{
		scene = importer.ReadFile(path, settings.BakeAxisConversion ? FlattenFlags : RebuildFlags);
		if (!scene)
			return FailedToLoad(source, importer), nullptr;
		if (!settings.BakeAxisConversion && scene->mRootNode)
		{
			TurnRoot(*scene);
			scene = importer.ApplyPostProcessing(aiProcess_PreTransformVertices);
			if (!scene)
				return FailedToLoad(source, importer), nullptr;
		}
		if (!IsUsable(scene))
			return FailedToLoad(source, importer), nullptr;
		built = BuildStaticMesh(*scene);
	}

	if (!built)
		ZV_CORE_ERROR("MeshImporter: '{0}' contained no drawable geometry", path);
	return built;
}

glm::mat4 ComputeAxisConversion(const aiScene& scene)
{
	const aiMetadata* metadata = scene.mMetaData;
	int32_t up = 0;
	if (!metadata || !metadata->Get("UpAxis", up))
		return glm::mat4(1.0f);
	const int32_t upSign = MetadataInt(*metadata, "UpAxisSign", 1);
	const int32_t front = MetadataInt(*metadata, "FrontAxis", 2);
	const int32_t frontSign = MetadataInt(*metadata, "FrontAxisSign", 1);
	const int32_t coord = MetadataInt(*metadata, "CoordAxis", 0);
	const int32_t coordSign = MetadataInt(*metadata, "CoordAxisSign", 1);
	auto isAxis = [](int32_t axis) { return axis >= 0 && axis <= 2; };
	if (!isAxis(up) || !isAxis(front) || !isAxis(coord) || up == front || up == coord || front == coord)
		return glm::mat4(1.0f);

	auto sign = [](int32_t value) { return value < 0 ? -1.0f : 1.0f; };
	glm::mat4 conversion(0.0f);
	conversion[0][coord] = sign(coordSign);
	conversion[1][up] = sign(upSign);
	conversion[2][front] = sign(frontSign);
	conversion[3][3] = 1.0f;
	return conversion;
}

void AppendMeshVertices(const aiMesh& mesh, std::vector<MeshVertex>& vertices)
{
	const bool tangents = mesh.mTangents && mesh.mBitangents;
	const aiVector3D* uv0 = mesh.mTextureCoords[0];
	const aiVector3D* uv1 = mesh.mTextureCoords[1];
	vertices.reserve(vertices.size() + mesh.mNumVertices);
	for (unsigned int i = 0; i < mesh.mNumVertices; i++)
	{
		MeshVertex& vertex = vertices.emplace_back();
		vertex.Position = glm::vec3(mesh.mVertices[i].x, mesh.mVertices[i].y, mesh.mVertices[i].z);
		if (mesh.mNormals)
			vertex.Normal = glm::vec3(mesh.mNormals[i].x, mesh.mNormals[i].y, mesh.mNormals[i].z);
		if (tangents)
			vertex.Tangent = glm::vec3(mesh.mTangents[i].x, mesh.mTangents[i].y, mesh.mTangents[i].z);
		if (uv0)
			vertex.TexCoord = glm::vec2(uv0[i].x, uv0[i].y);
		if (uv1)
			vertex.TexCoord1 = glm::vec2(uv1[i].x, uv1[i].y);
	}
}

void AppendMeshIndices(const aiMesh& mesh, uint32_t baseVertex, std::vector<uint32_t>& indices)
{
	// Triangulation keeps points and lines as faces of one or two indices, a scene that did not
	// come through it may hold polygons, and no validation step runs: any face but a triangle
	// would shift every later triangle.
	for (unsigned int f = 0; f < mesh.mNumFaces; f++)
	{
		const aiFace& face = mesh.mFaces[f];
		const bool inside = std::all_of(face.mIndices, face.mIndices + face.mNumIndices, [&](unsigned int i) { return i < mesh.mNumVertices; });
		if (face.mNumIndices != 3 || !inside)
			continue;
		for (unsigned int i = 0; i < face.mNumIndices; i++)
			indices.push_back(face.mIndices[i] + baseVertex);
	}
}

Ref<MeshSource> BuildStaticMesh(const aiScene& scene)
{
	std::vector<MeshVertex> vertices;
	std::vector<uint32_t> indices;
	std::vector<Submesh> submeshes;
	for (unsigned int m = 0; m < scene.mNumMeshes; m++)
		AppendSubmesh(*scene.mMeshes[m], vertices, indices, submeshes);
	if (vertices.empty() || indices.empty())
		return nullptr;
	return WithLightmapUVs(std::move(vertices), std::move(indices), std::move(submeshes));
}

Ref<MeshSource> BuildHierarchyMesh(const aiScene& scene)
{
	std::vector<MeshVertex> vertices;
	std::vector<uint32_t> indices;
	std::vector<Submesh> submeshes;
	std::vector<MeshNode> nodes;

	std::function<void(const aiNode&, int32_t, const glm::mat4&)> visit = [&](const aiNode& node, int32_t parentIndex, const glm::mat4& parentWorld) {
		const glm::mat4 local = ToGlm(node.mTransformation);
		const glm::mat4 world = parentWorld * local;
		const int32_t index = int32_t(nodes.size());
		nodes.push_back(MeshNode{ node.mName.C_Str(), parentIndex, local, {} });
		for (unsigned int i = 0; i < node.mNumMeshes; i++)
		{
			if (node.mMeshes[i] >= scene.mNumMeshes)
				continue;
			Submesh& submesh = AppendSubmesh(*scene.mMeshes[node.mMeshes[i]], vertices, indices, submeshes);
			submesh.Transform = world;
			submesh.Name = node.mName.C_Str();
			nodes[index].SubmeshIndices.push_back(uint32_t(submeshes.size() - 1));
		}
		for (unsigned int c = 0; c < node.mNumChildren; c++)
			visit(*node.mChildren[c], index, world);
	};
	visit(*scene.mRootNode, -1, glm::mat4(1.0f));

	if (vertices.empty() || indices.empty())
		return nullptr;
	Ref<MeshSource> source = WithLightmapUVs(std::move(vertices), std::move(indices), std::move(submeshes));
	source->Nodes = std::move(nodes);
	return source;
}

void CollectNodes(const aiNode& node, int32_t parentIndex, std::vector<NodeRecord>& records, std::unordered_map<std::string, int32_t>& indexByName)
{
	const int32_t index = int32_t(records.size());
	records.push_back(NodeRecord{ node.mName.C_Str(), parentIndex, ToGlm(node.mTransformation) });
	indexByName.try_emplace(records.back().Name, index);
	for (unsigned int c = 0; c < node.mNumChildren; c++)
		CollectNodes(*node.mChildren[c], index, records, indexByName);
}

Skeleton CollectSkeleton(const aiScene& scene)
{
	std::vector<NodeRecord> records;
	std::unordered_map<std::string, int32_t> indexByName;
	if (scene.mRootNode)
		CollectNodes(*scene.mRootNode, -1, records, indexByName);

	std::unordered_map<std::string, glm::mat4> offsets;
	for (unsigned int m = 0; m < scene.mNumMeshes; m++)
		for (unsigned int b = 0; b < scene.mMeshes[m]->mNumBones; b++)
		{
			const aiBone& bone = *scene.mMeshes[m]->mBones[b];
			offsets[bone.mName.C_Str()] = ToGlm(bone.mOffsetMatrix);
		}

	std::vector<bool> chosen(records.size(), offsets.empty());
	for (const auto& [name, offset] : offsets)
	{
		auto node = indexByName.find(name);
		for (int32_t i = node != indexByName.end() ? node->second : -1; i >= 0 && !chosen[i]; i = records[i].ParentIndex)
			chosen[i] = true;
	}

	Skeleton skeleton;
	if (!records.empty())
		skeleton.GlobalInverseTransform = glm::inverse(records.front().LocalTransform);
	std::vector<int32_t> boneOfRecord(records.size(), -1);
	for (size_t i = 0; i < records.size(); i++)
	{
		if (!chosen[i])
			continue;
		int32_t parent = records[i].ParentIndex;
		while (parent >= 0 && !chosen[parent])
			parent = records[parent].ParentIndex;
		Bone& bone = skeleton.Bones.emplace_back();
		bone.Name = records[i].Name;
		bone.LocalBindTransform = records[i].LocalTransform;
		bone.ParentIndex = parent >= 0 ? boneOfRecord[parent] : -1;
		auto offset = offsets.find(bone.Name);
		if (offset != offsets.end())
			bone.InverseBindMatrix = offset->second;
		boneOfRecord[i] = int32_t(skeleton.Bones.size() - 1);
	}
	skeleton.BuildBoneIndex();
	return skeleton;
}

Ref<MeshSource> BuildSkinnedMesh(const aiScene& scene)
{
	Skeleton skeleton = CollectSkeleton(scene);
	if (skeleton.Bones.size() > ShaderBoneLimit)
		ZV_CORE_WARN("MeshImporter: skeleton has {0} bones which exceeds the {1}-bone shader limit; skinning for the extra bones will be clipped.",
			skeleton.Bones.size(), ShaderBoneLimit);

	std::vector<MeshVertex> vertices;
	std::vector<uint32_t> indices;
	std::vector<Submesh> submeshes;
	std::vector<BoneInfluence> influences;
	for (unsigned int m = 0; m < scene.mNumMeshes; m++)
	{
		const aiMesh& mesh = *scene.mMeshes[m];
		const uint32_t baseVertex = uint32_t(vertices.size());
		Submesh& submesh = submeshes.emplace_back();
		submesh.BaseVertex = baseVertex;
		submesh.BaseIndex = uint32_t(indices.size());
		submesh.MaterialIndex = mesh.mMaterialIndex;
		submesh.Name = mesh.mName.C_Str();
		AppendMeshVertices(mesh, vertices);
		influences.resize(vertices.size());
		for (unsigned int b = 0; b < mesh.mNumBones; b++)
		{
			const aiBone& bone = *mesh.mBones[b];
			auto found = skeleton.BoneIndexByName.find(bone.mName.C_Str());
			if (found == skeleton.BoneIndexByName.end())
				continue;
			skeleton.Bones[found->second].InverseBindMatrix = ToGlm(bone.mOffsetMatrix);
			for (unsigned int w = 0; w < bone.mNumWeights; w++)
			{
				const aiVertexWeight& weight = bone.mWeights[w];
				// No validation step runs, so an id past the mesh is possible.
				if (weight.mWeight > 0.0f && weight.mVertexId < mesh.mNumVertices)
					AddInfluence(influences[baseVertex + weight.mVertexId], found->second, weight.mWeight);
			}
		}
		AppendMeshIndices(mesh, baseVertex, indices);
		submesh.IndexCount = uint32_t(indices.size()) - submesh.BaseIndex;
	}

	const bool drawable = !vertices.empty() && !indices.empty();
	if (!drawable && scene.mNumAnimations == 0)
		return nullptr;
	for (BoneInfluence& influence : influences)
		Normalise(influence);
	std::vector<Ref<Animation>> clips;
	clips.reserve(scene.mNumAnimations);
	for (unsigned int a = 0; a < scene.mNumAnimations; a++)
		clips.push_back(ConvertAnimationClip(*scene.mAnimations[a]));

	Ref<MeshSource> source = CreateMeshSource(std::move(vertices), std::move(indices), std::move(submeshes));
	source->SetSkeleton(std::move(skeleton), std::move(influences));
	source->SetAnimations(std::move(clips));
	return source;
}

}
