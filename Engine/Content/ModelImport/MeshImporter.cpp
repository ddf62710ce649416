/*
 * Imports a model file as a MeshSource. ImportMesh reads the scene once to learn whether it has
 * bones or animations; if so, BuildSkinnedMesh works from that scene. Otherwise the file is read
 * again, and either BuildHierarchyMesh keeps the node tree or BakeNodeTransforms merges the placed
 * meshes for BuildStaticMesh. The builders append to common vertex and index lists, so stored
 * indices count from the start of the whole list. Nodes and bones are numbered parents first, an
 * order later steps rely on.
 */
#include "Content/ModelImport/MeshImporter.h"

#include "Content/Animation.h"
#include "Content/LightmapUV.h"
#include "Content/MeshAssetSerializers.h"
#include "Content/ModelImport/AnimationImporter.h"
#include "Content/ModelImport/ModelFileChecks.h"
#include "Content/SkeletonPose.h"
#include "Core/Log.h"
#include "OS/FileSystem.h"
#include "Utils/YamlValues.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <system_error>

namespace Zelvane {

namespace {
	namespace fs = std::filesystem;

	constexpr unsigned int ImportFlags = aiProcess_CalcTangentSpace | aiProcess_JoinIdenticalVertices | aiProcess_Triangulate
		| aiProcess_GenSmoothNormals | aiProcess_LimitBoneWeights | aiProcess_ImproveCacheLocality | aiProcess_GlobalScale;
	// Used for the second read, which only files without bones reach, so there are no weights to
	// limit.
	constexpr unsigned int RebuildFlags = ImportFlags & ~unsigned(aiProcess_LimitBoneWeights);
	constexpr unsigned int FlattenFlags = RebuildFlags | aiProcess_PreTransformVertices;
	// Pins the combined bits: an edit to one set that also alters those derived from it stops the
	// build.
	static_assert(ImportFlags == 0x8000A4B && RebuildFlags == 0x800084B && FlattenFlags == 0x800094B);
	// The flattened read in two halves around the engine's own pre-transform: Assimp runs the
	// scale before its pre-transform step and the other steps after it.
	constexpr unsigned int BeforeFlattenFlags = aiProcess_GlobalScale;
	// Comes to 0x84B. The scale is left out because the first half has already applied it, and a
	// second run would scale twice.
	constexpr unsigned int AfterFlattenFlags = FlattenFlags & ~(BeforeFlattenFlags | aiProcess_PreTransformVertices);

	// Only a warning depends on this; BuildSkinnedMesh keeps every bone.
	constexpr size_t ShaderBoneLimit = 128;

	// Assimp names entries by row, a1 to a4 being the first, while glm takes columns. Each group
	// of four here is thus one column, and the translation a4, b4, c4 lands in the last.
	glm::mat4 ToGlm(const aiMatrix4x4& m)
	{
		return glm::mat4(m.a1, m.b1, m.c1, m.d1, m.a2, m.b2, m.c2, m.d2, m.a3, m.b3, m.c3, m.d3, m.a4, m.b4, m.c4, m.d4);
	}

	// The reverse of ToGlm: glm indexes the column first, so m[3][0] is the x translation and
	// becomes a4.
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
		ZV_CORE_ERROR("MeshImporter: failed to load '{0}': {1}", source.string(), ImportFailureReason(importer));
	}

	// Assimp keeps reader state in its importer between reads, so every read gets a new one.
	void SetImportProperties(Assimp::Importer& importer, const MeshImportSettings& settings)
	{
		// A scale of zero or below falls back to 1; ImportMesh has already refused infinities and
		// NaN.
		importer.SetPropertyFloat(AI_CONFIG_GLOBAL_SCALE_FACTOR_KEY, settings.Scale > 0.0f ? settings.Scale : 1.0f);
		// With pivots preserved, Assimp may split an FBX node into a chain of helper nodes, which
		// would turn up here as extra nodes and bones.
		importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
	}

	bool AllPositionsFinite(const MeshSource& source)
	{
		return std::all_of(source.Vertices.begin(), source.Vertices.end(), [](const MeshVertex& vertex) {
			return std::isfinite(vertex.Position.x) && std::isfinite(vertex.Position.y) && std::isfinite(vertex.Position.z);
		});
	}

	bool IsUsable(const aiScene* scene) { return scene && !(scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) && scene->mRootNode; }

	// The importer hands its scene out read-only; the axis turn is the one edit made to it.
	void TurnRoot(const aiScene& scene)
	{
		aiNode& root = *scene.mRootNode;
		// Multiplied from the left, the turn acts after the root's own transform, and all nodes
		// below inherit it. The root must not be null.
		root.mTransformation = ToAssimp(ComputeAxisConversion(scene)) * root.mTransformation;
	}

	// Appends the mesh as one submesh over the lists; the caller fills in what differs.
	Submesh& AppendSubmesh(const aiMesh& mesh, std::vector<MeshVertex>& vertices, std::vector<uint32_t>& indices,
		std::vector<Submesh>& submeshes)
	{
		Submesh& submesh = submeshes.emplace_back();
		// Both bases are taken before anything is appended. With 100 vertices and 300 indices in
		// the lists, a mesh of 12 triangles gets BaseVertex 100, BaseIndex 300 and IndexCount 36.
		submesh.BaseVertex = uint32_t(vertices.size());
		submesh.BaseIndex = uint32_t(indices.size());
		submesh.MaterialIndex = mesh.mMaterialIndex;
		submesh.Name = mesh.mName.C_Str();
		AppendMeshVertices(mesh, vertices);
		AppendMeshIndices(mesh, submesh.BaseVertex, indices);
		submesh.IndexCount = uint32_t(indices.size()) - submesh.BaseIndex;
		// The reference points into submeshes and holds only until the next one is appended.
		return submesh;
	}

	Ref<MeshSource> WithLightmapUVs(std::vector<MeshVertex> vertices, std::vector<uint32_t> indices, std::vector<Submesh> submeshes)
	{
		// Must run before the moves below empty the lists. Skinned meshes do not come this way and
		// keep the file's second UV set, if there is one.
		GenerateLightmapUVs(vertices, indices, submeshes);
		return CreateMeshSource(std::move(vertices), std::move(indices), std::move(submeshes));
	}

	// Puts the weight into the vertex's first empty slot; a fifth weight is dropped.
	void AddInfluence(BoneInfluence& influence, int32_t bone, float weight)
	{
		// Slots fill in the order the weights arrive, not by size; a negative bone ID marks a free
		// one.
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
		// Weights of 0.6 and 0.2 become 0.75 and 0.25. A vertex whose weights add up to 0 is left
		// alone, as dividing would give NaN.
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
	// Having no settings file is an ordinary case and gives the defaults without a warning.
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
		// A new object rather than settings, which may already hold values read before the
		// exception.
		return MeshImportSettings();
	}
	return settings;
}

Ref<MeshSource> ImportMesh(const fs::path& source, const MeshImportSettings& settings)
{
	const std::string path = source.string();
	if (!std::isfinite(settings.Scale))
	{
		ZV_CORE_ERROR("MeshImporter: '{0}' has an import scale that is not finite ({1})", path, settings.Scale);
		return nullptr;
	}
	if (const std::optional<std::string> overstated = OverstatedCounts(source))
	{
		ZV_CORE_ERROR("MeshImporter: '{0}' {1}", path, *overstated);
		return nullptr;
	}

	Ref<MeshSource> built;
	bool skinned = false;
	{
		// This scope ends the importer, and the scene with it, before the file is read again;
		// built must hold copies only.
		Assimp::Importer importer;
		SetImportProperties(importer, settings);
		const aiScene* scene = importer.ReadFile(path, ImportFlags);
		if (!scene || !scene->mRootNode)
			return FailedToLoad(source, importer), nullptr;
		// Animations alone are enough, since clips can move whole nodes; the skinned path ties
		// such meshes to bones as rigid parts. If it gives null, the static path is not tried.
		skinned = scene->mNumAnimations > 0
			|| std::any_of(scene->mMeshes, scene->mMeshes + scene->mNumMeshes, [](const aiMesh* mesh) { return mesh->mNumBones > 0; });
		if (skinned)
			built = BuildSkinnedMesh(*scene);
	}
	if (!skinned)
	{
		Assimp::Importer importer;
		SetImportProperties(importer, settings);
		if (settings.PreserveHierarchy)
		{
			const aiScene* scene = importer.ReadFile(path, RebuildFlags);
			if (!IsUsable(scene))
				return FailedToLoad(source, importer), nullptr;
			// Turned before the tree is walked, so that BuildHierarchyMesh picks the turn up in
			// the root's local matrix and in each world matrix.
			if (!settings.BakeAxisConversion)
				TurnRoot(*scene);
			built = BuildHierarchyMesh(*scene);
			if (built)
				ZV_CORE_INFO("MeshImporter: '{0}' keeps its hierarchy: {1} nodes, {2} submeshes (scale {3}).", path, built->Nodes.size(),
					built->Submeshes.size(), settings.Scale);
		}
		else
		{
			// Assimp's own pre-transform step asserts on some scenes its readers accept, and an
			// assertion ends the process; the engine's bakes the same result and checks every reference.
			const aiScene* scene = importer.ReadFile(path, settings.BakeAxisConversion ? BeforeFlattenFlags : RebuildFlags);
			// With BakeAxisConversion only the scale has run so far, and the other steps wait
			// until the meshes are merged. Without it they all ran during the read.
			if (!scene)
				return FailedToLoad(source, importer), nullptr;
			if (scene->mRootNode)
			{
				if (!settings.BakeAxisConversion)
					TurnRoot(*scene);
				// The importer hands its scene out read-only, but owns it and lets steps edit it.
				BakeNodeTransforms(const_cast<aiScene&>(*scene));
				// Joining vertices and computing tangents now work on the merged meshes. The call
				// can return null, hence the test that follows.
				if (settings.BakeAxisConversion)
					scene = importer.ApplyPostProcessing(AfterFlattenFlags);
				if (!scene)
					return FailedToLoad(source, importer), nullptr;
			}
			// A scene without a root node skips the baking and is refused here.
			if (!IsUsable(scene))
				return FailedToLoad(source, importer), nullptr;
			built = BuildStaticMesh(*scene);
		}
	}

	if (!built)
	{
		ZV_CORE_ERROR("MeshImporter: '{0}' contained no drawable geometry", path);
		return nullptr;
	}
	if (!AllPositionsFinite(*built))
	{
		ZV_CORE_ERROR("MeshImporter: '{0}' has vertex positions that are not finite", path);
		return nullptr;
	}
	return built;
}

glm::mat4 ComputeAxisConversion(const aiScene& scene)
{
	const aiMetadata* metadata = scene.mMetaData;
	int32_t up = 0;
	// The other keys have fallbacks, but without UpAxis the scene is left unturned.
	if (!metadata || !metadata->Get("UpAxis", up))
		return glm::mat4(1.0f);
	const int32_t upSign = MetadataInt(*metadata, "UpAxisSign", 1);
	const int32_t front = MetadataInt(*metadata, "FrontAxis", 2);
	const int32_t frontSign = MetadataInt(*metadata, "FrontAxisSign", 1);
	const int32_t coord = MetadataInt(*metadata, "CoordAxis", 0);
	const int32_t coordSign = MetadataInt(*metadata, "CoordAxisSign", 1);
	auto isAxis = [](int32_t axis) { return axis >= 0 && axis <= 2; };
	// The axes must be 0, 1 and 2 in some order; a repeated one would leave a row of zeros and
	// flatten the mesh.
	if (!isAxis(up) || !isAxis(front) || !isAxis(coord) || up == front || up == coord || front == coord)
		return glm::mat4(1.0f);

	auto sign = [](int32_t value) { return value < 0 ? -1.0f : 1.0f; };
	glm::mat4 conversion(0.0f);
	// Each column holds the file axis that x, y or z is sent to. With CoordAxis 0, UpAxis 2 and
	// FrontAxis 1 with sign -1, the point (1, 2, 3) becomes (1, -3, 2).
	conversion[0][coord] = sign(coordSign);
	conversion[1][up] = sign(upSign);
	conversion[2][front] = sign(frontSign);
	conversion[3][3] = 1.0f;
	return conversion;
}

void AppendMeshVertices(const aiMesh& mesh, std::vector<MeshVertex>& vertices)
{
	// Tangents count only together with bitangents, though the bitangent itself is not stored.
	// Attributes the mesh lacks leave the vertex at its defaults.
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
		// The whole face is tested before any index is added, so a bad one is dropped entirely and
		// never leaves one or two indices behind.
		const aiFace& face = mesh.mFaces[f];
		const bool inside = std::all_of(face.mIndices, face.mIndices + face.mNumIndices, [&](unsigned int i) { return i < mesh.mNumVertices; });
		if (face.mNumIndices != 3 || !inside)
			continue;
		// At base 100 the face 0, 1, 2 is stored as 100, 101, 102.
		for (unsigned int i = 0; i < face.mNumIndices; i++)
			indices.push_back(face.mIndices[i] + baseVertex);
	}
}

namespace {
	// The vertex format as Assimp's pre-transform step tells formats apart: normals, tangents,
	// each texture-coordinate channel (and whether it has three components), each colour set.
	unsigned int VertexFormat(const aiMesh& mesh)
	{
		// Normals and two texture channels of two components give 0x1 | 0x2 | 0x100 | 0x200 =
		// 0x303. Counting stops at the first missing channel, so a gap hides those behind it.
		unsigned int format = 1;
		if (mesh.HasNormals())
			format |= 0x2;
		if (mesh.HasTangentsAndBitangents())
			format |= 0x4;
		for (unsigned int p = 0; mesh.HasTextureCoords(p); p++)
			format |= (0x100u << p) | (mesh.mNumUVComponents[p] == 3 ? 0x10000u << p : 0u);
		for (unsigned int p = 0; mesh.HasVertexColors(p); p++)
			format |= 0x1000000u << p;
		return format;
	}

	// One drawing of a mesh by a node. A mesh named by two nodes has two instances and is baked
	// twice, each time with its own matrix.
	struct MeshInstance
	{
		unsigned int Mesh;
		aiMatrix4x4 World;
	};

	// The root's matrix is taken as it is: a product with the identity turns an infinity into NaN.
	void CollectInstances(const aiScene& scene, const aiNode& node, const aiMatrix4x4* parentWorld, std::vector<MeshInstance>& instances)
	{
		const aiMatrix4x4 world = parentWorld ? *parentWorld * node.mTransformation : node.mTransformation;
		for (unsigned int i = 0; i < node.mNumMeshes; i++)
			if (node.mMeshes[i] < scene.mNumMeshes)
				instances.push_back(MeshInstance{ node.mMeshes[i], world });
		for (unsigned int c = 0; c < node.mNumChildren; c++)
			if (node.mChildren[c])
				CollectInstances(scene, *node.mChildren[c], &world, instances);
	}

	void AppendInstance(const aiMesh& mesh, const aiMatrix4x4& world, unsigned int format, aiMesh& out, unsigned int& vertex, unsigned int& face)
	{
		// Copies one instance behind what out already holds. The caller has sized the arrays for
		// the sum of all matching instances and allocated those that format names; vertex and face
		// are running offsets, moved on at the end for the next instance.
		const unsigned int count = mesh.mNumVertices;
		// A plain copy keeps the file's values without any rounding from a multiplication.
		if (world.IsIdentity())
		{
			std::copy_n(mesh.mVertices, count, out.mVertices + vertex);
			if (format & 0x2)
				std::copy_n(mesh.mNormals, count, out.mNormals + vertex);
			if (format & 0x4)
			{
				std::copy_n(mesh.mTangents, count, out.mTangents + vertex);
				std::copy_n(mesh.mBitangents, count, out.mBitangents + vertex);
			}
		}
		else
		{
			for (unsigned int n = 0; n < count; n++)
				out.mVertices[vertex + n] = world * mesh.mVertices[n];
			// Normals need the inverse transpose to stay at right angles to an unevenly scaled
			// surface: with x doubled, the direction (1, 1, 0) becomes (0.5, 1, 0) before it is
			// brought to unit length.
			aiMatrix4x4 inverseTranspose = world;
			inverseTranspose.Inverse().Transpose();
			const aiMatrix3x3 turn(inverseTranspose);
			for (unsigned int n = 0; (format & 0x2) && n < count; n++)
				out.mNormals[vertex + n] = (turn * mesh.mNormals[n]).Normalize();
			for (unsigned int n = 0; (format & 0x4) && n < count; n++)
			{
				out.mTangents[vertex + n] = (turn * mesh.mTangents[n]).Normalize();
				out.mBitangents[vertex + n] = (turn * mesh.mBitangents[n]).Normalize();
			}
		}
		for (unsigned int p = 0; format & (0x100u << p); p++)
			std::copy_n(mesh.mTextureCoords[p], count, out.mTextureCoords[p] + vertex);
		for (unsigned int p = 0; format & (0x1000000u << p); p++)
			std::copy_n(mesh.mColors[p], count, out.mColors[p] + vertex);
		for (unsigned int f = 0; f < mesh.mNumFaces; f++)
		{
			const aiFace& source = mesh.mFaces[f];
			aiFace& target = out.mFaces[face + f];
			target.mNumIndices = source.mNumIndices;
			// The face gets an index array of its own, because the source meshes are deleted after
			// merging.
			target.mIndices = new unsigned int[source.mNumIndices];
			for (unsigned int i = 0; i < source.mNumIndices; i++)
				target.mIndices[i] = source.mIndices[i] + vertex;
			// The new mesh starts with no primitive types, and later Assimp steps such as
			// triangulation go by these bits.
			out.mPrimitiveTypes |= source.mNumIndices == 1 ? aiPrimitiveType_POINT
				: source.mNumIndices == 2                   ? aiPrimitiveType_LINE
				: source.mNumIndices == 3                   ? aiPrimitiveType_TRIANGLE
															: aiPrimitiveType_POLYGON;
		}
		vertex += count;
		face += mesh.mNumFaces;
	}
}

// Replaces the node tree with a single root and the meshes with merged ones whose vertices are
// already placed. Bones are not carried over, so it must be given only scenes without them. A
// scene with no root or no meshes is left as it is.
void BakeNodeTransforms(aiScene& scene)
{
	if (!scene.mRootNode || scene.mNumMeshes == 0)
		return;
	std::vector<MeshInstance> instances;
	CollectInstances(scene, *scene.mRootNode, nullptr, instances);
	std::vector<unsigned int> formats(scene.mNumMeshes);
	for (unsigned int m = 0; m < scene.mNumMeshes; m++)
		formats[m] = VertexFormat(*scene.mMeshes[m]);

	// One mesh per material and vertex format, in that order, as Assimp's step merges them.
	std::vector<aiMesh*> merged;
	for (unsigned int material = 0; material < scene.mNumMaterials; material++)
	{
		std::vector<unsigned int> materialFormats;
		for (unsigned int m = 0; m < scene.mNumMeshes; m++)
			if (scene.mMeshes[m]->mMaterialIndex == material)
				materialFormats.push_back(formats[m]);
		// Sorting puts equal formats side by side, as unique needs, so each format is handled
		// once.
		std::sort(materialFormats.begin(), materialFormats.end());
		materialFormats.erase(std::unique(materialFormats.begin(), materialFormats.end()), materialFormats.end());
		for (unsigned int format : materialFormats)
		{
			auto matches = [&](const MeshInstance& instance) {
				return scene.mMeshes[instance.Mesh]->mMaterialIndex == material && formats[instance.Mesh] == format;
			};
			// Counted in 64 bits, so the sum can't wrap before it is compared with UINT32_MAX. A
			// mesh of 24 vertices drawn by two nodes adds 48; one that no node draws adds nothing.
			uint64_t vertexCount = 0, faceCount = 0;
			const aiMesh* last = nullptr;
			for (const MeshInstance& instance : instances)
				if (matches(instance))
				{
					last = scene.mMeshes[instance.Mesh];
					vertexCount += last->mNumVertices;
					faceCount += last->mNumFaces;
				}
			if (vertexCount == 0 || faceCount == 0 || vertexCount > UINT32_MAX || faceCount > UINT32_MAX)
				continue;
			// The scene takes ownership once the pointers are copied into its list below.
			aiMesh* out = merged.emplace_back(new aiMesh());
			out->mName = last->mName;
			out->mMaterialIndex = material;
			out->mNumVertices = unsigned(vertexCount);
			out->mNumFaces = unsigned(faceCount);
			out->mVertices = new aiVector3D[vertexCount];
			out->mFaces = new aiFace[faceCount];
			if (format & 0x2)
				out->mNormals = new aiVector3D[vertexCount];
			if (format & 0x4)
			{
				out->mTangents = new aiVector3D[vertexCount];
				out->mBitangents = new aiVector3D[vertexCount];
			}
			for (unsigned int p = 0; format & (0x100u << p); p++)
			{
				out->mTextureCoords[p] = new aiVector3D[vertexCount];
				out->mNumUVComponents[p] = (format & (0x10000u << p)) ? 3 : 2;
			}
			for (unsigned int p = 0; format & (0x1000000u << p); p++)
				out->mColors[p] = new aiColor4D[vertexCount];
			unsigned int vertex = 0, face = 0;
			for (const MeshInstance& instance : instances)
				if (matches(instance))
					AppendInstance(*scene.mMeshes[instance.Mesh], instance.World, format, *out, vertex, face);
		}
	}

	// No more meshes come out than went in, so the scene's list holds them.
	for (unsigned int m = 0; m < scene.mNumMeshes; m++)
		delete scene.mMeshes[m];
	// The old meshes must be deleted first, as their pointers are overwritten here. The lower
	// mNumMeshes keeps the scene from deleting the stale entries behind the new ones.
	std::copy(merged.begin(), merged.end(), scene.mMeshes);
	scene.mNumMeshes = unsigned(merged.size());
	// The root keeps its default identity transform, because the node matrices are already in the
	// vertices.
	aiNode* root = new aiNode("<dummy_root>");
	root->mNumMeshes = scene.mNumMeshes;
	root->mMeshes = new unsigned int[scene.mNumMeshes];
	for (unsigned int m = 0; m < scene.mNumMeshes; m++)
		root->mMeshes[m] = m;
	// An Assimp node owns its children, so this frees the whole old tree.
	delete scene.mRootNode;
	scene.mRootNode = root;
}

Ref<MeshSource> BuildStaticMesh(const aiScene& scene)
{
	// The node tree is not consulted: transforms must be in the vertices before this is called.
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

	// Vertices stay in the mesh's own space, and each submesh carries its node's world matrix
	// instead. A mesh named by two nodes is appended twice.
	std::function<void(const aiNode&, int32_t, const glm::mat4&)> visit = [&](const aiNode& node, int32_t parentIndex, const glm::mat4& parentWorld) {
		const glm::mat4 local = ToGlm(node.mTransformation);
		const glm::mat4 world = parentWorld * local;
		// Kept as an index, since nodes grows during the walk and a reference could be left
		// dangling. A node is added before its children, so a parent's index is lower than theirs.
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
			if (node.mChildren[c])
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
	// Numbers the nodes depth first, parents before children; PlaceRigidParts counts them the same
	// way.
	const int32_t index = int32_t(records.size());
	records.push_back(NodeRecord{ node.mName.C_Str(), parentIndex, ToGlm(node.mTransformation) });
	// Among nodes of the same name the first keeps it, as try_emplace does not overwrite.
	indexByName.try_emplace(records.back().Name, index);
	// Assimp's RAW reader leaves a null child for a group without faces.
	for (unsigned int c = 0; c < node.mNumChildren; c++)
		if (node.mChildren[c])
			CollectNodes(*node.mChildren[c], index, records, indexByName);
}

Skeleton CollectSkeleton(const aiScene& scene, std::vector<int32_t>* boneOfNode)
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
			// When several meshes name the same bone, the matrix of the last one stands.
			offsets[bone.mName.C_Str()] = ToGlm(bone.mOffsetMatrix);
		}

	// If no mesh has bones, every node becomes one, so that node animations have something to
	// drive.
	std::vector<bool> chosen(records.size(), offsets.empty());
	for (const auto& [name, offset] : offsets)
	{
		auto node = indexByName.find(name);
		// Marks the bone's node and all its ancestors. The climb can stop at a chosen node, whose
		// ancestors were marked along with it. A bone name without a node starts at -1 and marks
		// nothing.
		for (int32_t i = node != indexByName.end() ? node->second : -1; i >= 0 && !chosen[i]; i = records[i].ParentIndex)
			chosen[i] = true;
	}

	// The global inverse takes the root's transform back out of the offset matrices that hold it;
	// without bones nothing holds it, and the root's turn stays as the flattened import keeps it.
	Skeleton skeleton;
	if (!records.empty() && !offsets.empty())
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
		// The parent's entry is already filled, because records hold parents before children.
		// ReadSkin refuses a cache that breaks this order.
		bone.ParentIndex = parent >= 0 ? boneOfRecord[parent] : -1;
		auto offset = offsets.find(bone.Name);
		if (offset != offsets.end())
			bone.InverseBindMatrix = offset->second;
		boneOfRecord[i] = int32_t(skeleton.Bones.size() - 1);
	}
	// Needs the finished bone list; BuildSkinnedMesh finds bones by name through it.
	skeleton.BuildBoneIndex();
	if (boneOfNode)
		*boneOfNode = std::move(boneOfRecord);
	return skeleton;
}

namespace {
	struct RigidPlacement
	{
		unsigned int Mesh;
		int32_t Bone;
		glm::mat4 Transform; // from the mesh's space to the bone's, so that skinning puts it where its node does
	};

	// One placement per node that draws a mesh without bones, by mesh and then in node order.
	std::vector<RigidPlacement> PlaceRigidParts(const aiScene& scene, const Skeleton& skeleton, const std::vector<int32_t>& boneOfNode)
	{
		std::vector<glm::mat4> bindModel;
		std::vector<glm::mat4> bindLocal;
		bindLocal.reserve(skeleton.Bones.size());
		for (const Bone& bone : skeleton.Bones)
			bindLocal.push_back(bone.LocalBindTransform);
		ComputeModelTransforms(skeleton, bindLocal, bindModel);

		std::vector<RigidPlacement> placements;
		std::vector<int32_t> parentOf;
		std::function<void(const aiNode&, int32_t, const glm::mat4&)> visit = [&](const aiNode& node, int32_t parent, const glm::mat4& parentWorld) {
			// This count must follow CollectNodes exactly, down to the skipped null children,
			// because it indexes boneOfNode.
			const int32_t index = int32_t(parentOf.size());
			parentOf.push_back(parent);
			const glm::mat4 world = parentWorld * ToGlm(node.mTransformation);
			int32_t owner = index;
			// Climbs to the nearest node that is a bone. If there is none, owner ends at -1 and
			// the node's meshes get no placement.
			while (owner >= 0 && (size_t(owner) >= boneOfNode.size() || boneOfNode[owner] < 0))
				owner = parentOf[owner];
			for (unsigned int i = 0; owner >= 0 && i < node.mNumMeshes; i++)
			{
				const unsigned int mesh = node.mMeshes[i];
				if (mesh >= scene.mNumMeshes || scene.mMeshes[mesh]->mNumBones > 0)
					continue;
				const int32_t bone = boneOfNode[owner];
				// In the bind pose, skinned is what the bone does to a vertex and wanted is where
				// the node puts it. Applying inverse(skinned) * wanted to the vertices beforehand
				// makes the two agree.
				const glm::mat4 skinned = skeleton.GlobalInverseTransform * bindModel[bone] * skeleton.Bones[bone].InverseBindMatrix;
				const glm::mat4 wanted = skeleton.GlobalInverseTransform * world;
				// The usual case, a part on its own bone, keeps its vertices exactly as the file has them.
				placements.push_back(RigidPlacement{ mesh, bone, skinned == wanted ? glm::mat4(1.0f) : glm::inverse(skinned) * wanted });
			}
			for (unsigned int c = 0; c < node.mNumChildren; c++)
				if (node.mChildren[c])
					visit(*node.mChildren[c], index, world);
		};
		if (scene.mRootNode)
			visit(*scene.mRootNode, -1, glm::mat4(1.0f));
		// BuildSkinnedMesh goes through the placements once, in step with the meshes, so they must
		// be grouped by mesh; the stable sort keeps node order within a group.
		std::stable_sort(placements.begin(), placements.end(), [](const RigidPlacement& a, const RigidPlacement& b) { return a.Mesh < b.Mesh; });
		return placements;
	}

	void PlaceVertices(const glm::mat4& transform, std::vector<MeshVertex>::iterator begin, std::vector<MeshVertex>::iterator end)
	{
		if (transform == glm::mat4(1.0f))
			return;
		const glm::mat3 turn(transform);
		// Tangents lie in the surface and take the plain matrix, while normals take the inverse
		// transpose.
		const glm::mat3 normalTurn = glm::transpose(glm::inverse(turn));
		// A zero vector is returned as it is, since normalising it would divide by zero.
		auto direction = [](const glm::mat3& m, const glm::vec3& v) { return v == glm::vec3(0.0f) ? v : glm::normalize(m * v); };
		for (auto vertex = begin; vertex != end; ++vertex)
		{
			vertex->Position = glm::vec3(transform * glm::vec4(vertex->Position, 1.0f));
			vertex->Normal = direction(normalTurn, vertex->Normal);
			vertex->Tangent = direction(turn, vertex->Tangent);
		}
	}
}

Ref<MeshSource> BuildSkinnedMesh(const aiScene& scene)
{
	std::vector<int32_t> boneOfNode;
	Skeleton skeleton = CollectSkeleton(scene, &boneOfNode);
	if (skeleton.Bones.size() > ShaderBoneLimit)
		ZV_CORE_WARN("MeshImporter: skeleton has {0} bones which exceeds the {1}-bone shader limit; skinning for the extra bones will be clipped.",
			skeleton.Bones.size(), ShaderBoneLimit);

	// A mesh without bones is a rigid part: it follows the bone of each node that draws it (or of
	// the node's nearest ancestor that is a bone), at the place the node puts it in the bind pose.
	std::vector<RigidPlacement> placements = PlaceRigidParts(scene, skeleton, boneOfNode);

	std::vector<MeshVertex> vertices;
	std::vector<uint32_t> indices;
	std::vector<Submesh> submeshes;
	std::vector<BoneInfluence> influences;
	// Grows influences together with vertices, so that entry i of one belongs to entry i of the
	// other.
	auto appendSubmesh = [&](const aiMesh& mesh) -> uint32_t {
		const uint32_t baseVertex = uint32_t(vertices.size());
		Submesh& submesh = submeshes.emplace_back();
		submesh.BaseVertex = baseVertex;
		submesh.BaseIndex = uint32_t(indices.size());
		submesh.MaterialIndex = mesh.mMaterialIndex;
		submesh.Name = mesh.mName.C_Str();
		AppendMeshVertices(mesh, vertices);
		influences.resize(vertices.size());
		AppendMeshIndices(mesh, baseVertex, indices);
		submesh.IndexCount = uint32_t(indices.size()) - submesh.BaseIndex;
		return baseVertex;
	};
	auto placement = placements.begin();
	for (unsigned int m = 0; m < scene.mNumMeshes; m++)
	{
		const aiMesh& mesh = *scene.mMeshes[m];
		bool placed = false;
		// Only meshes without bones have placements. Each placement gets its own copy of the
		// vertices, moved for its own bone: three nodes make three submeshes.
		for (; placement != placements.end() && placement->Mesh == m; ++placement)
		{
			placed = true;
			const uint32_t baseVertex = appendSubmesh(mesh);
			PlaceVertices(placement->Transform, vertices.begin() + baseVertex, vertices.end());
			for (auto influence = influences.begin() + baseVertex; influence != influences.end(); ++influence)
				AddInfluence(*influence, placement->Bone, 1.0f);
		}
		if (placed)
			continue;
		// Meshes with bones, and rigid ones for which no bone was found, are appended once.
		const uint32_t baseVertex = appendSubmesh(mesh);
		for (unsigned int b = 0; b < mesh.mNumBones; b++)
		{
			const aiBone& bone = *mesh.mBones[b];
			auto found = skeleton.BoneIndexByName.find(bone.mName.C_Str());
			if (found == skeleton.BoneIndexByName.end())
				continue;
			// Ends up with the last mesh's matrix, the same choice as in CollectSkeleton, which
			// PlaceRigidParts has already worked with.
			skeleton.Bones[found->second].InverseBindMatrix = ToGlm(bone.mOffsetMatrix);
			for (unsigned int w = 0; w < bone.mNumWeights; w++)
			{
				const aiVertexWeight& weight = bone.mWeights[w];
				// No validation step runs, so an id past the mesh is possible.
				if (weight.mWeight > 0.0f && weight.mVertexId < mesh.mNumVertices)
					AddInfluence(influences[baseVertex + weight.mVertexId], found->second, weight.mWeight);
			}
		}
	}

	const bool drawable = !vertices.empty() && !indices.empty();
	// A file with clips but nothing to draw still gives a source, so that its skeleton and clips
	// are kept.
	if (!drawable && scene.mNumAnimations == 0)
		return nullptr;
	// Done once all weights are in. Weights dropped above leave a sum below 1, which this makes
	// good.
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
