/*
 * Builds simple meshes in code and registers them as memory assets under handles hashed from their
 * names. One table pairs the names with their builders, and a mesh is built only when its handle
 * is not registered yet. The two skinned meshes start as a tube, take bone influences from the
 * height of their vertices, and pass through a lightmap step that may reorder those vertices
 * before the skeleton is attached.
 */
#include "Content/BuiltInMeshes.h"

#include "Asset/AssetManager.h"
#include "Content/Animation.h"
#include "Content/LightmapUV.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace Zelvane {

namespace {
	// N is the face normal, T the tangent, and U and V span the face. In the table below U x V
	// equals N, which makes the cube's and tube's triangles wind counter-clockwise seen from
	// outside.
	struct BoxFace
	{
		glm::vec3 N, T, U, V;
	};
	// BuildTube takes the first four rows as its sides, so the two y faces must stay last.
	constexpr std::array<BoxFace, 6> BoxFaces = { {
		{ { 0, 0, 1 }, { 1, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } },
		{ { 0, 0, -1 }, { -1, 0, 0 }, { -1, 0, 0 }, { 0, 1, 0 } },
		{ { 1, 0, 0 }, { 0, 0, -1 }, { 0, 0, -1 }, { 0, 1, 0 } },
		{ { -1, 0, 0 }, { 0, 0, 1 }, { 0, 0, 1 }, { 0, 1, 0 } },
		{ { 0, 1, 0 }, { 1, 0, 0 }, { 1, 0, 0 }, { 0, 0, -1 } },
		{ { 0, -1, 0 }, { 1, 0, 0 }, { 1, 0, 0 }, { 0, 0, 1 } },
	} };

	MeshVertex MakeVertex(const glm::vec3& position, const glm::vec3& normal, const glm::vec3& tangent, const glm::vec2& uv)
	{
		MeshVertex vertex;
		vertex.Position = position;
		vertex.Normal = normal;
		vertex.Tangent = tangent;
		vertex.TexCoord = uv;
		return vertex;
	}

	// The four side faces of the box table as a tube along y, two vertices per ring.
	struct Tube
	{
		std::vector<MeshVertex> Vertices;
		std::vector<uint32_t> Indices;
	};

	// Needs at least two rings, because ring heights are divided by ringCount - 1. The faces share
	// no vertices, so their normals stay flat, and both ends are left open. With 13 rings this
	// gives 4 * 13 * 2 = 104 vertices and 4 * 12 * 6 = 288 indices.
	Tube BuildTube(float halfWidth, int ringCount, float height, float uvPerUnit)
	{
		Tube tube;
		for (int face = 0; face < 4; face++)
		{
			const BoxFace& f = BoxFaces[face];
			const uint32_t start = uint32_t(tube.Vertices.size());
			for (int ring = 0; ring < ringCount; ring++)
			{
				const float y = (float(ring) / float(ringCount - 1)) * height;
				for (int j = 0; j < 2; j++)
				{
					const float s = j == 0 ? -1.0f : 1.0f;
					const glm::vec3 position = halfWidth * f.N + s * halfWidth * f.U + glm::vec3(0.0f, y, 0.0f);
					tube.Vertices.push_back(MakeVertex(position, f.N, { 0, 1, 0 }, { float(j), y * uvPerUnit }));
				}
			}
			for (int quad = 0; quad < ringCount - 1; quad++)
			{
				// A ring adds two vertices, so d and d + 1 are the lower edge of the quad and d +
				// 2 and d + 3 the upper one.
				const uint32_t d = start + 2 * uint32_t(quad);
				tube.Indices.insert(tube.Indices.end(), { d, d + 1, d + 3, d + 3, d + 2, d });
			}
		}
		return tube;
	}

	// Runs the lightmap pass before the source is built, carrying each influence with its vertex
	// through any re-emission, then installs the skeleton.
	Ref<MeshSource> CreateSkinnedSource(Tube tube, std::vector<BoneInfluence> influences, Skeleton skeleton)
	{
		std::vector<Submesh> submeshes(1);
		submeshes[0].IndexCount = uint32_t(tube.Indices.size());
		submeshes[0].Name = "Mesh";
		std::vector<uint32_t> sourceVertex;
		if (GenerateLightmapUVs(tube.Vertices, tube.Indices, submeshes, &sourceVertex))
		{
			// Influences are matched to vertices by position in the list. If old vertex 5 was
			// emitted twice, both new entries copy influence 5; when the pass returns false, the
			// original list is used as it is.
			std::vector<BoneInfluence> carried(sourceVertex.size());
			for (size_t i = 0; i < sourceVertex.size(); i++)
				carried[i] = influences[sourceVertex[i]];
			influences = std::move(carried);
		}
		Ref<MeshSource> source = CreateMeshSource(std::move(tube.Vertices), std::move(tube.Indices), std::move(submeshes));
		source->SetSkeleton(std::move(skeleton), std::move(influences));
		return source;
	}

	// The local matrix is relative to the parent, while the inverse bind goes from model space to
	// the bone. Both must describe the same pose, or the mesh would deform even at rest.
	Bone MakeBone(std::string name, int32_t parent, const glm::mat4& local, const glm::mat4& inverseBind)
	{
		Bone bone;
		bone.Name = std::move(name);
		bone.ParentIndex = parent;
		bone.LocalBindTransform = local;
		bone.InverseBindMatrix = inverseBind;
		return bone;
	}

	// Takes half the rotation angle, as a quaternion stores it: 0.3 turns the bone by 0.6 radians.
	QuatKey RotationAboutZ(float time, float halfAngle)
	{
		QuatKey key;
		key.Time = time;
		key.Value[0] = std::cos(halfAngle);
		key.Value[1] = 0.0f;
		key.Value[2] = 0.0f;
		key.Value[3] = std::sin(halfAngle);
		return key;
	}

	struct BuiltIn
	{
		std::string_view Name;
		Ref<MeshSource> (*Build)();
	};
	// The order counts: GetBuiltInConeMesh picks the cone by its index, and BuiltInHandles fills
	// its array in step with this one.
	const std::array<BuiltIn, 5> BuiltIns = { {
		{ BuiltInCubeName, [] { return CreateCubeMeshSource(glm::vec3(1.0f)); } },
		{ BuiltInPlaneName, [] { return CreatePlaneMeshSource(1.0f); } },
		{ BuiltInConeName, [] { return CreateConeMeshSource(0.5f, 1.0f, 12); } },
		{ BuiltInSkinnedBarName, [] { return CreateSkinnedBarMeshSource(); } },
		{ BuiltInSkinnedChainName, [] { return CreateSkinnedChainMeshSource(); } },
	} };

	const std::array<AssetHandle, 5>& BuiltInHandles()
	{
		static const std::array<AssetHandle, 5> handles = [] {
			std::array<AssetHandle, 5> result {};
			for (size_t i = 0; i < BuiltIns.size(); i++)
				result[i] = BuiltInMeshHandle(BuiltIns[i].Name);
			return result;
		}();
		return handles;
	}

	AssetHandle RegisterBuiltIn(size_t index)
	{
		const AssetHandle handle = BuiltInHandles()[index];
		// An asset already registered is kept, so repeated calls neither rebuild the mesh nor
		// replace it.
		if (!AssetManager::IsMemoryAsset(handle))
			AssetManager::CreateMemoryAssetWithHandle<Mesh>(handle, BuiltIns[index].Build());
		return handle;
	}
}

AssetHandle BuiltInMeshHandle(std::string_view name)
{
	// An FNV-1a style hash of the name alone, so a handle is the same in every run; renaming a
	// mesh or altering the mixing gives it another handle.
	uint32_t hash = 0x811C9DC5u;
	auto mix = [&hash](char byte) {
		// The byte is sign-extended first, so 0xE9 mixes in as 0xFFFFFFE9; this matters only for
		// bytes above 0x7F.
		hash ^= uint32_t(int32_t(static_cast<signed char>(byte)));
		hash *= 16777619u;
	};
	for (char byte : name)
		mix(byte);
	// The closing zero leaves the xor unchanged but multiplies once more, so it is part of the
	// resulting value.
	mix('\0');
	return AssetHandle(uint64_t(hash));
}

bool IsBuiltInMesh(AssetHandle handle)
{
	const auto& handles = BuiltInHandles();
	return std::find(handles.begin(), handles.end(), handle) != handles.end();
}

void RegisterBuiltInMeshes()
{
	for (size_t i = 0; i < BuiltIns.size(); i++)
		RegisterBuiltIn(i);
}

AssetHandle GetBuiltInConeMesh()
{
	// Registers the cone on demand, so this also works before RegisterBuiltInMeshes has run.
	return RegisterBuiltIn(2);
}

Ref<MeshSource> CreateCubeMeshSource(const glm::vec3& size)
{
	const glm::vec3 e = size * 0.5f;
	std::vector<MeshVertex> vertices;
	std::vector<uint32_t> indices;
	vertices.reserve(24);
	indices.reserve(36);
	// Corners are repeated per face because their normals differ, hence 6 * 4 vertices and 6 * 6
	// indices. For a size of (2, 4, 6), e is (1, 2, 3) and the first corner of the +z face is (-1,
	// -2, 3).
	for (const BoxFace& f : BoxFaces)
	{
		const uint32_t b = uint32_t(vertices.size());
		vertices.push_back(MakeVertex(e * (f.N - f.U - f.V), f.N, f.T, { 0, 0 }));
		vertices.push_back(MakeVertex(e * (f.N + f.U - f.V), f.N, f.T, { 1, 0 }));
		vertices.push_back(MakeVertex(e * (f.N + f.U + f.V), f.N, f.T, { 1, 1 }));
		vertices.push_back(MakeVertex(e * (f.N - f.U + f.V), f.N, f.T, { 0, 1 }));
		indices.insert(indices.end(), { b, b + 1, b + 2, b + 2, b + 3, b });
	}
	return CreateMeshSource(std::move(vertices), std::move(indices), {});
}

Ref<MeshSource> CreatePlaneMeshSource(float size)
{
	const float h = size * 0.5f;
	const glm::vec3 n(0, 1, 0), t(1, 0, 0);
	std::vector<MeshVertex> vertices = {
		MakeVertex({ -h, 0, -h }, n, t, { 0, 0 }),
		MakeVertex({ h, 0, -h }, n, t, { 1, 0 }),
		MakeVertex({ h, 0, h }, n, t, { 1, 1 }),
		MakeVertex({ -h, 0, h }, n, t, { 0, 1 }),
	};
	// This index order makes both triangles face up, in line with the normal.
	return CreateMeshSource(std::move(vertices), { 0, 2, 1, 0, 3, 2 }, {});
}

Ref<MeshSource> CreateConeMeshSource(float radius, float height, int32_t segments)
{
	// Fewer than three segments would enclose no area, so smaller, zero and negative counts become
	// 3.
	const int32_t n = std::max(segments, 3);
	auto ringPoint = [&](int32_t i) {
		const float angle = (float(i) / float(n)) * 6.2831855f;
		return glm::vec3(radius * std::cos(angle), 0.0f, radius * std::sin(angle));
	};
	const glm::vec3 apex(0.0f, height, 0.0f);
	std::vector<MeshVertex> vertices;
	std::vector<uint32_t> indices;
	// Three vertices per side, two per base triangle and one centre: 12 segments give 61 vertices
	// and 72 indices.
	vertices.reserve(size_t(5 * n + 1));
	indices.reserve(size_t(6 * n));

	for (int32_t i = 0; i < n; i++)
	{
		const glm::vec3 p = ringPoint(i), q = ringPoint(i + 1);
		glm::vec3 normal = glm::normalize(glm::cross(q - p, apex - p));
		const glm::vec3 outward((p.x + q.x) * 0.5f, 0.0f, (p.z + q.z) * 0.5f);
		// Keeps the normal pointing away from the axis, whichever way the cross product came out.
		if (glm::dot(normal, outward) < 0.0f)
			normal = -normal;
		const glm::vec3 tangent = glm::normalize(q - p);
		const uint32_t k = uint32_t(vertices.size());
		vertices.push_back(MakeVertex(p, normal, tangent, { 0, 0 }));
		vertices.push_back(MakeVertex(q, normal, tangent, { 1, 0 }));
		// The apex is repeated for each side so that it can carry that side's own normal.
		vertices.push_back(MakeVertex(apex, normal, tangent, { 0.5f, 1 }));
		indices.insert(indices.end(), { k, k + 1, k + 2 });
	}

	const glm::vec3 down(0, -1, 0), baseTangent(1, 0, 0);
	const uint32_t centre = uint32_t(vertices.size());
	vertices.push_back(MakeVertex(glm::vec3(0.0f), down, baseTangent, { 0.5f, 0.5f }));
	for (int32_t i = 0; i < n; i++)
	{
		const uint32_t k = uint32_t(vertices.size());
		vertices.push_back(MakeVertex(ringPoint(i), down, baseTangent, { 0, 0 }));
		vertices.push_back(MakeVertex(ringPoint(i + 1), down, baseTangent, { 1, 0 }));
		indices.insert(indices.end(), { centre, k + 1, k });
	}
	return CreateMeshSource(std::move(vertices), std::move(indices), {});
}

Ref<MeshSource> CreateSkinnedBarMeshSource()
{
	Tube tube = BuildTube(0.2f, 13, 2.0f, 0.5f);
	std::vector<BoneInfluence> influences(tube.Vertices.size());
	for (size_t i = 0; i < tube.Vertices.size(); i++)
	{
		// Spreads the bend around the joint at y = 1: up to 0.75 a vertex follows the root alone,
		// from 1.25 on the upper bone alone, and at 1 both by half. The two weights add up to 1.
		const float w = std::clamp((tube.Vertices[i].Position.y - 0.75f) * 2.0f, 0.0f, 1.0f);
		influences[i].BoneIDs[0] = 1;
		influences[i].BoneIDs[1] = 0;
		influences[i].Weights[0] = w;
		influences[i].Weights[1] = 1.0f - w;
	}

	Skeleton skeleton;
	skeleton.Bones.push_back(MakeBone("Root", -1, glm::mat4(1.0f), glm::mat4(1.0f)));
	skeleton.Bones.push_back(MakeBone("Upper", 0, glm::translate(glm::mat4(1.0f), { 0, 1, 0 }), glm::translate(glm::mat4(1.0f), { 0, -1, 0 })));

	AnimationChannel channel;
	channel.NodeName = "Upper";
	// A channel replaces the bone's whole local matrix, so this key has to repeat the bind offset;
	// without it the upper bone would drop to the root's origin.
	channel.PositionKeys.push_back({ 0.0f, { 0, 1, 0 } });
	channel.ScaleKeys.push_back({ 0.0f, { 1, 1, 1 } });
	// The first and last keys are equal, so the clip loops without a jump.
	channel.RotationKeys = { RotationAboutZ(0.0f, -0.3f), RotationAboutZ(1.0f, 0.3f), RotationAboutZ(2.0f, -0.3f) };

	Ref<MeshSource> source = CreateSkinnedSource(std::move(tube), std::move(influences), std::move(skeleton));
	std::vector<AnimationChannel> channels;
	channels.push_back(std::move(channel));
	// At 1 tick per second, the duration of 2 ticks lasts two seconds.
	source->SetAnimations({ Ref<Animation>::Create("Wave", 2.0f, 1.0f, std::move(channels)) });
	return source;
}

Ref<MeshSource> CreateSkinnedChainMeshSource()
{
	Tube tube = BuildTube(0.15f, 5, 4.0f, 0.25f);
	std::vector<BoneInfluence> influences(tube.Vertices.size());
	for (size_t i = 0; i < tube.Vertices.size(); i++)
	{
		// Five rings over a height of 4 lie at y = 0 to 4, one per bone, so the rounded height is
		// the bone index.
		influences[i].BoneIDs[0] = int32_t(std::lround(tube.Vertices[i].Position.y));
		influences[i].Weights[0] = 1.0f;
	}

	Skeleton skeleton;
	for (int32_t r = 0; r < 5; r++)
	{
		const glm::mat4 local = r == 0 ? glm::mat4(1.0f) : glm::translate(glm::mat4(1.0f), { 0, 1, 0 });
		// The locals step up by one unit each, while the inverse bind undoes the whole height:
		// bone 3 stands at y = 3 and gets -3. Parents come before their children, as
		// SampleModelTransforms requires, and bone 0 gets the parent -1.
		skeleton.Bones.push_back(MakeBone("Bone" + std::to_string(r), r - 1, local, glm::translate(glm::mat4(1.0f), { 0, -float(r), 0 })));
	}
	return CreateSkinnedSource(std::move(tube), std::move(influences), std::move(skeleton));
}

}
