#pragma once

#include "Asset/Asset.h"
#include "Content/Mesh.h"

#include <cstdint>
#include <string_view>

namespace Zelvane {

// Meshes every game has, registered as memory assets under handles that depend only on their
// names, so scene and prefab files can name them.
inline constexpr std::string_view BuiltInCubeName = "ZelvaneBuiltIn::Cube";
inline constexpr std::string_view BuiltInPlaneName = "ZelvaneBuiltIn::Plane";
inline constexpr std::string_view BuiltInConeName = "ZelvaneBuiltIn::Cone";
inline constexpr std::string_view BuiltInSkinnedBarName = "ZelvaneBuiltIn::SkinnedBar";
inline constexpr std::string_view BuiltInSkinnedChainName = "ZelvaneBuiltIn::SkinnedChain";

// 32-bit FNV-1a over the name's bytes and its terminating zero, each byte sign-extended.
AssetHandle BuiltInMeshHandle(std::string_view name);

// Whether the handle is one of the five's.
bool IsBuiltInMesh(AssetHandle handle);
// Registers whichever of the five is not a memory asset of the active manager yet.
void RegisterBuiltInMeshes();
AssetHandle GetBuiltInConeMesh();

Ref<MeshSource> CreateCubeMeshSource(const glm::vec3& size);
Ref<MeshSource> CreatePlaneMeshSource(float size);
// Fewer than 3 segments make 3.
Ref<MeshSource> CreateConeMeshSource(float radius, float height, int32_t segments);
// A 2-unit tube over two bones with the clip "Wave".
Ref<MeshSource> CreateSkinnedBarMeshSource();
// A 4-unit tube over a chain of five bones, each ring bound to one bone.
Ref<MeshSource> CreateSkinnedChainMeshSource();

}
