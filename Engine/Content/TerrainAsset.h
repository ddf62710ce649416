#pragma once

#include "Asset/Asset.h"
#include "Core/DefaultInitAllocator.h"
#include "Core/Ref.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace Zelvane {

class Material;
class MeshSource;
class Shader;
class Texture2D;

// The byte of a terrain file at which its heights begin.
constexpr size_t TerrainFileHeightsOffset = 24;

// A terrain's height samples; growing them writes nothing, as a file read fills them right after,
// and they sit in memory as in the file relative to a cache line.
using TerrainHeights = std::vector<float, LineOffsetAllocator<float, TerrainFileHeightsOffset>>;

// One square of the terrain's render grid, in model space; its levels of detail finest first.
// While the first build runs on the workers, a level not yet built is null.
struct TerrainChunk
{
	glm::vec3 Center = glm::vec3(0.0f);
	glm::vec3 Min = glm::vec3(0.0f);
	glm::vec3 Max = glm::vec3(0.0f);
	std::vector<Ref<MeshSource>> LODs;

	// The level, or the nearest built one (coarser first); null when none is built.
	const Ref<MeshSource>* BuiltLevel(size_t level) const;
};

// Where a terrain is seen from: its entity's world matrix and the camera, in world space.
struct TerrainView
{
	glm::mat4 World = glm::mat4(1.0f);
	glm::vec3 Camera = glm::vec3(0.0f);
};

class TerrainChunkJobs;

// The terrain material's parameter block (binding 30 of "Assets/Shaders/Terrain.glsl").
struct TerrainMaterialParams
{
	glm::vec4 LayerTiling;
	float LayerCount; // the highest layer with a texture, plus one
	float ShadingValueA;
	float ShadingValueB;
	float Padding;
};
static_assert(sizeof(TerrainMaterialParams) == 32);

// A square height field centred on the origin, textured by up to four layers that the splat
// map blends. Its chunk meshes, splat texture and material are built on demand by Update.
class TerrainAsset : public Asset
{
public:
	TerrainAsset();
	~TerrainAsset() override;

	static AssetType GetStaticType() { return AssetType::Terrain; }
	AssetType GetAssetType() const override { return GetStaticType(); }

	// Applies what the flags ask for: everything, or the dirty chunks and then the splat texture
	// or the material. Rebuilding everything makes each chunk's boxes and the level the view
	// needs at once, and leaves the other levels to the worker pool, nearest chunks first; each
	// update gives the levels finished since the last one their GPU buffers.
	void Update(const TerrainView& view = {});
	// Waits for the levels still building on the workers and gives them their buffers.
	void FinishChunks();
	// The level a chunk draws at this distance from the camera: one per band of four chunk widths.
	size_t LevelAtDistance(float distance, size_t levels) const;
	float DistanceTo(const TerrainChunk& chunk, const TerrainView& view) const;
	void RebuildChunks();
	void BuildChunk(uint32_t chunkX, uint32_t chunkZ);
	// The sample rectangle x0..x1, z0..z1 at every step-th sample, with skirts.
	Ref<MeshSource> BuildChunkMeshSource(uint32_t x0, uint32_t z0, uint32_t x1, uint32_t z1, uint32_t step) const;
	// Layer 0 everywhere.
	void EnsureSplatmap();
	void UploadSplatmap();
	void UpdateMaterial();
	// Bilinear, in model units; -1e9 outside the terrain or without a full height field.
	float SampleHeight(float x, float z) const;

	// Where UpdateMaterial finds the renderer's terrain shader; null when there is none.
	using ShaderSource = Ref<Shader> (*)();
	static void SetShaderSource(ShaderSource source);

	uint32_t Resolution = 256; // height samples per side
	float Size = 100.0f;       // width and depth, centred on the entity
	float HeightScale = 1.0f;
	TerrainHeights Heights; // Resolution x Resolution, row by row: sample (x, z) at z x Resolution + x
	int32_t ChunkResolution = 33; // samples per chunk side, the shared border included
	int32_t LODCount = 4;
	uint32_t SplatResolution = 256;
	std::vector<uint8_t> SplatData; // SplatResolution² RGBA8 texels; channel k weighs layer k
	AssetHandle LayerTextures[4] = { 0, 0, 0, 0 };
	float LayerTiling[4] = { 32.0f, 32.0f, 32.0f, 32.0f };
	float ShadingValueA = 0.0f; // the shader's metallic
	float ShadingValueB = 0.9f; // the shader's roughness
	bool NeedsRebuild = true;
	bool SplatDirty = false;
	bool MaterialDirty = false;
	std::vector<TerrainChunk> Chunks; // chunk (x, z) at z x ChunksX + x
	uint32_t ChunksX = 0;
	uint32_t ChunksZ = 0;
	float ChunkWorldSize = 0.0f;
	Ref<Texture2D> SplatTexture;
	Ref<Material> TerrainMaterial;
	std::vector<uint8_t> ChunkDirty; // one flag per chunk

private:
	// Empties the chunks and sizes the grid for the heights.
	void ResetChunkGrid();
	void StartChunkBuild(const TerrainView& view);
	void TakeFinishedChunks();
	void ComputeChunkBox(uint32_t chunkX, uint32_t chunkZ);
	bool HasFullHeightField() const;
	float Spacing() const;
	// HeightScale x the sample, its indices clamped to the field.
	float HeightAt(int64_t x, int64_t z) const;
	int32_t LevelCount() const;
	uint32_t CellsPerChunk() const;
	void FitSplatResolution();

	Ref<TerrainChunkJobs> m_Jobs; // the levels of the last full rebuild still on the workers
};

}
