#include "Content/TerrainAsset.h"

#include "Asset/AssetManager.h"
#include "Content/Material.h"
#include "Content/Mesh.h"
#include "Content/RenderTextureAsset.h"
#include "Core/Log.h"
#include "Renderer/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Zelvane {

namespace {
	constexpr float Outside = -1e9f;
	constexpr uint32_t DefaultSplatResolution = 256;
	constexpr uint32_t MaxSplatResolution = 8192;
	constexpr int32_t MaxLevels = 6;

	TerrainAsset::ShaderSource s_ShaderSource = nullptr;

	// The sample indices first, first + step, ... below last, then last itself.
	std::vector<uint32_t> SampleLine(uint32_t first, uint32_t last, uint32_t step)
	{
		std::vector<uint32_t> line;
		for (uint32_t i = first; i < last; i += step)
			line.push_back(i);
		line.push_back(last);
		return line;
	}

	// The quad between the border segment P-Q and its lowered copy, seen from both sides.
	void AddSkirt(std::vector<MeshVertex>& vertices, std::vector<uint32_t>& indices, uint32_t p, uint32_t q, float depth)
	{
		const uint32_t pLow = uint32_t(vertices.size());
		const uint32_t qLow = pLow + 1;
		MeshVertex lowered = vertices[p];
		lowered.Position.y -= depth;
		vertices.push_back(lowered);
		lowered = vertices[q];
		lowered.Position.y -= depth;
		vertices.push_back(lowered);
		indices.insert(indices.end(), { p, q, pLow, pLow, q, qLow, p, pLow, q, pLow, qLow, q });
	}
}

TerrainAsset::TerrainAsset() = default;
TerrainAsset::~TerrainAsset() = default;

void TerrainAsset::SetShaderSource(ShaderSource source)
{
	s_ShaderSource = source;
}

bool TerrainAsset::HasFullHeightField() const
{
	// In 64 bits: 65536 squared is 0 in 32.
	return Resolution >= 2 && Heights.size() == uint64_t(Resolution) * Resolution;
}

float TerrainAsset::Spacing() const
{
	return Resolution < 2 ? Size : Size / float(Resolution - 1);
}

float TerrainAsset::HeightAt(int64_t x, int64_t z) const
{
	const int64_t last = int64_t(Resolution) - 1;
	x = std::clamp<int64_t>(x, 0, last);
	z = std::clamp<int64_t>(z, 0, last);
	return HeightScale * Heights[size_t(z * int64_t(Resolution) + x)];
}

int32_t TerrainAsset::LevelCount() const
{
	if (LODCount == 0)
		return 1;
	return LODCount > MaxLevels || LODCount < 0 ? MaxLevels : LODCount;
}

uint32_t TerrainAsset::CellsPerChunk() const
{
	return uint32_t(ChunkResolution < 3 ? 2 : ChunkResolution) - 1;
}

void TerrainAsset::Update()
{
	if (NeedsRebuild)
	{
		NeedsRebuild = SplatDirty = MaterialDirty = false;
		RebuildChunks();
		UploadSplatmap();
		UpdateMaterial();
		return;
	}
	for (size_t i = 0; i < ChunkDirty.size(); i++)
		if (ChunkDirty[i])
		{
			ChunkDirty[i] = 0;
			BuildChunk(uint32_t(i % ChunksX), uint32_t(i / ChunksX));
		}
	if (SplatDirty)
	{
		SplatDirty = MaterialDirty = false;
		UploadSplatmap();
		UpdateMaterial();
	}
	else if (MaterialDirty)
	{
		MaterialDirty = false;
		UpdateMaterial();
	}
}

void TerrainAsset::RebuildChunks()
{
	Chunks.clear();
	ChunkDirty.clear();
	ChunksX = ChunksZ = 0;
	ChunkWorldSize = 0.0f;
	if (!HasFullHeightField())
		return;

	const uint32_t cells = CellsPerChunk();
	const uint32_t n = (Resolution - 2 + cells) / cells; // ceil(last / cells)
	ChunksX = ChunksZ = n;
	ChunkWorldSize = float(cells) * Spacing();
	Chunks.resize(size_t(n) * n);
	for (uint32_t z = 0; z < n; z++)
		for (uint32_t x = 0; x < n; x++)
			BuildChunk(x, z);
	ChunkDirty.assign(size_t(n) * n, 0);
}

void TerrainAsset::BuildChunk(uint32_t chunkX, uint32_t chunkZ)
{
	if (Resolution < 2 || chunkX >= ChunksX || chunkZ >= ChunksZ)
		return;
	const uint32_t last = Resolution - 1;
	const uint32_t cells = CellsPerChunk();
	const uint32_t x0 = chunkX * cells, x1 = std::min(last, x0 + cells);
	const uint32_t z0 = chunkZ * cells, z1 = std::min(last, z0 + cells);

	TerrainChunk& chunk = Chunks[size_t(chunkZ) * ChunksX + chunkX];
	chunk.LODs.clear();
	uint32_t widest = std::min(z1 - z0, x1 - x0);
	if (widest < 2)
		widest = 1;
	const int32_t levels = LevelCount();
	for (int32_t level = 0; level < levels; level++)
		chunk.LODs.push_back(BuildChunkMeshSource(x0, z0, x1, z1, std::min(widest, 1u << level)));

	float lowest = 1e30f, highest = -1e30f;
	for (uint32_t z = z0; z <= z1; z++)
		for (uint32_t x = x0; x <= x1; x++)
		{
			const float height = HeightAt(x, z);
			lowest = std::min(lowest, height);
			highest = std::max(highest, height);
		}
	const float spacing = Spacing();
	const float half = Size * 0.5f;
	// Down to the skirt of the coarsest level there can be.
	const float skirt = float(1u << (levels - 1)) * spacing * 2.0f + 0.05f;
	chunk.Min = glm::vec3(float(x0) * spacing - half, lowest - skirt, float(z0) * spacing - half);
	chunk.Max = glm::vec3(float(x1) * spacing - half, highest, float(z1) * spacing - half);
	chunk.Center = (chunk.Min + chunk.Max) * 0.5f;
}

Ref<MeshSource> TerrainAsset::BuildChunkMeshSource(uint32_t x0, uint32_t z0, uint32_t x1, uint32_t z1, uint32_t step) const
{
	step = std::max(step, 1u);
	const std::vector<uint32_t> xs = SampleLine(x0, x1, step);
	const std::vector<uint32_t> zs = SampleLine(z0, z1, step);
	const uint32_t nx = uint32_t(xs.size()), nz = uint32_t(zs.size());
	const float spacing = Spacing();
	const float half = Size * 0.5f;
	const float last = float(Resolution - 1);

	std::vector<MeshVertex> vertices;
	vertices.reserve(size_t(nx) * nz + 4 * size_t(nx + nz));
	for (uint32_t z : zs)
		for (uint32_t x : xs)
		{
			const int64_t sx = x, sz = z;
			MeshVertex& vertex = vertices.emplace_back();
			vertex.Position = glm::vec3(float(x) * spacing - half, HeightAt(sx, sz), float(z) * spacing - half);
			vertex.Normal = glm::normalize(glm::vec3(HeightAt(sx - 1, sz) - HeightAt(sx + 1, sz), 2.0f * spacing, HeightAt(sx, sz - 1) - HeightAt(sx, sz + 1)));
			vertex.Tangent = glm::normalize(glm::vec3(2.0f * spacing, HeightAt(sx + 1, sz) - HeightAt(sx - 1, sz), 0.0f));
			vertex.TexCoord = glm::vec2(float(x) / last, float(z) / last);
		}

	std::vector<uint32_t> indices;
	for (uint32_t r = 0; r + 1 < nz; r++)
		for (uint32_t k = 0; k + 1 < nx; k++)
		{
			const uint32_t a = r * nx + k, b = (r + 1) * nx + k, c = a + 1, d = b + 1;
			indices.insert(indices.end(), { a, b, c, c, b, d });
		}

	const float depth = float(step) * spacing * 2.0f + 0.05f;
	for (uint32_t k = 0; k + 1 < nx; k++)
	{
		AddSkirt(vertices, indices, k, k + 1, depth);
		AddSkirt(vertices, indices, (nz - 1) * nx + k + 1, (nz - 1) * nx + k, depth);
	}
	for (uint32_t r = 0; r + 1 < nz; r++)
	{
		AddSkirt(vertices, indices, (r + 1) * nx, r * nx, depth);
		AddSkirt(vertices, indices, (r + 1) * nx - 1, (r + 2) * nx - 1, depth);
	}
	return CreateMeshSource(std::move(vertices), std::move(indices), {});
}

float TerrainAsset::SampleHeight(float x, float z) const
{
	if (!HasFullHeightField())
		return Outside;
	const float last = float(Resolution - 1);
	const float spacing = Size / last;
	const float fx = (x + Size * 0.5f) / spacing;
	const float fz = (z + Size * 0.5f) / spacing;
	// The negated tests also turn a NaN away.
	if (!(fx >= 0.0f && fz >= 0.0f && fx <= last && fz <= last))
		return Outside;
	const int64_t ix = int64_t(std::floor(fx)), iz = int64_t(std::floor(fz));
	const float tx = fx - float(ix), tz = fz - float(iz);
	const float near = (1.0f - tx) * HeightAt(ix, iz) + tx * HeightAt(ix + 1, iz);
	const float far = (1.0f - tx) * HeightAt(ix, iz + 1) + tx * HeightAt(ix + 1, iz + 1);
	return near * (1.0f - tz) + far * tz;
}

void TerrainAsset::FitSplatResolution()
{
	if (SplatResolution > MaxSplatResolution)
	{
		ZV_CORE_WARN("[Terrain] Splat resolution {0} is above {1}; using {2}.", SplatResolution, MaxSplatResolution, DefaultSplatResolution);
		SplatResolution = DefaultSplatResolution;
	}
	else if (SplatResolution == 0)
	{
		SplatResolution = DefaultSplatResolution;
	}
}

void TerrainAsset::EnsureSplatmap()
{
	FitSplatResolution();
	const size_t texels = size_t(SplatResolution) * SplatResolution;
	SplatData.assign(texels * 4, 0);
	for (size_t i = 0; i < texels; i++)
		SplatData[i * 4] = 255;
}

void TerrainAsset::UploadSplatmap()
{
	FitSplatResolution();
	if (SplatData.size() != size_t(SplatResolution) * SplatResolution * 4)
		EnsureSplatmap();
	if (!SplatTexture || SplatTexture->GetWidth() != SplatResolution || SplatTexture->GetHeight() != SplatResolution)
	{
		TextureSpecification specification;
		specification.Format = TextureFormat::RGBA8;
		specification.Filter = 1;
		specification.Wrap = TextureWrap::Repeat;
		SplatTexture = Texture2D::Create(SplatResolution, SplatResolution, specification, TextureOptions{ false, true, true });
	}
	if (SplatTexture)
		SplatTexture->SetData(SplatData.data(), uint32_t(SplatData.size()));
}

void TerrainAsset::UpdateMaterial()
{
	Ref<Shader> shader = s_ShaderSource ? s_ShaderSource() : nullptr;
	if (!shader)
	{
		TerrainMaterial = nullptr;
		return;
	}
	if (!TerrainMaterial)
		TerrainMaterial = Ref<Material>::Create();
	Material& material = *TerrainMaterial;
	material.ResolvedShader = shader;
	material.ResizeUniformData();
	if (material.Params.size() >= sizeof(TerrainMaterialParams))
	{
		const float layerCount = LayerTextures[3] ? 4.0f : LayerTextures[2] ? 3.0f : LayerTextures[1] ? 2.0f : LayerTextures[0] ? 1.0f : 0.0f;
		const TerrainMaterialParams block = { glm::vec4(LayerTiling[0], LayerTiling[1], LayerTiling[2], LayerTiling[3]), layerCount, ShadingValueA,
			ShadingValueB, 0.0f };
		std::memcpy(material.Params.data(), &block, sizeof(block));
	}
	material.UploadUniforms();

	material.ResolvedTextures["u_Splatmap"] = SplatTexture;
	static const char* const LayerNames[4] = { "u_Layer0", "u_Layer1", "u_Layer2", "u_Layer3" };
	for (int i = 0; i < 4; i++)
		material.ResolvedTextures[LayerNames[i]] = RenderTextureAsset::ResolveTexture(LayerTextures[i]);
}

}
