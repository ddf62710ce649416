#include "Content/TerrainAsset.h"

#include "Asset/AssetManager.h"
#include "Content/Material.h"
#include "Content/Mesh.h"
#include "Content/RenderTextureAsset.h"
#include "Core/Log.h"
#include "Core/ThreadPool.h"
#include "Renderer/Texture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>

namespace Zelvane {

namespace {
	constexpr float Outside = -1e9f;
	constexpr uint32_t DefaultSplatResolution = 256;
	constexpr uint32_t MaxSplatResolution = 8192;
	constexpr int32_t MaxLevels = 6;

	TerrainAsset::ShaderSource s_ShaderSource = nullptr;

	// What a chunk mesh is made from; the asset's own fields or a copy that the workers read.
	struct HeightField
	{
		uint32_t Resolution;
		float Size;
		float HeightScale;
		const float* Heights;

		float Spacing() const { return Resolution < 2 ? Size : Size / float(Resolution - 1); }
		// HeightScale x the sample, its indices clamped to the field.
		float At(int64_t x, int64_t z) const
		{
			const int64_t last = int64_t(Resolution) - 1;
			x = std::clamp<int64_t>(x, 0, last);
			z = std::clamp<int64_t>(z, 0, last);
			return HeightScale * Heights[size_t(z * int64_t(Resolution) + x)];
		}
	};

	// The sample rectangle of chunk (x, z): neighbours share their border samples.
	struct ChunkRect
	{
		uint32_t X0, Z0, X1, Z1;

		ChunkRect(uint32_t resolution, uint32_t cells, uint32_t chunkX, uint32_t chunkZ)
			: X0(chunkX * cells), Z0(chunkZ * cells), X1(std::min(resolution - 1, X0 + cells)), Z1(std::min(resolution - 1, Z0 + cells))
		{
		}
		uint32_t Step(int32_t level) const
		{
			uint32_t widest = std::min(Z1 - Z0, X1 - X0);
			return std::min(widest < 2 ? 1u : widest, 1u << level);
		}
	};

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

	// The grid of the sample rectangle at every step-th sample, with its skirts.
	void ChunkGeometry(const HeightField& field, uint32_t x0, uint32_t z0, uint32_t x1, uint32_t z1, uint32_t step,
		std::vector<MeshVertex>& vertices, std::vector<uint32_t>& indices)
	{
		step = std::max(step, 1u);
		const std::vector<uint32_t> xs = SampleLine(x0, x1, step);
		const std::vector<uint32_t> zs = SampleLine(z0, z1, step);
		const uint32_t nx = uint32_t(xs.size()), nz = uint32_t(zs.size());
		const float spacing = field.Spacing();
		const float half = field.Size * 0.5f;
		const float last = float(field.Resolution - 1);

		vertices.reserve(size_t(nx) * nz + 4 * size_t(nx + nz));
		for (uint32_t z : zs)
			for (uint32_t x : xs)
			{
				const int64_t sx = x, sz = z;
				MeshVertex& vertex = vertices.emplace_back();
				vertex.Position = glm::vec3(float(x) * spacing - half, field.At(sx, sz), float(z) * spacing - half);
				vertex.Normal = glm::normalize(glm::vec3(field.At(sx - 1, sz) - field.At(sx + 1, sz), 2.0f * spacing, field.At(sx, sz - 1) - field.At(sx, sz + 1)));
				vertex.Tangent = glm::normalize(glm::vec3(2.0f * spacing, field.At(sx + 1, sz) - field.At(sx - 1, sz), 0.0f));
				vertex.TexCoord = glm::vec2(float(x) / last, float(z) / last);
			}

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
	}

	// One level of a chunk as a mesh; a worker leaves its GPU buffers to the main thread.
	Ref<MeshSource> ChunkMesh(const HeightField& field, uint32_t x0, uint32_t z0, uint32_t x1, uint32_t z1, uint32_t step, bool createBuffers)
	{
		std::vector<MeshVertex> vertices;
		std::vector<uint32_t> indices;
		ChunkGeometry(field, x0, z0, x1, z1, step, vertices, indices);
		return Ref<MeshSource>::Create(std::move(vertices), std::move(indices), std::vector<Submesh>{}, createBuffers);
	}
}

// The levels of one full rebuild that the workers make: the inputs are copied, so that the asset
// may change or go meanwhile; the finished meshes wait here for their GPU buffers. The levels are
// one ordered list taken a level at a time, by the workers and by the main thread while it waits,
// so that small terrains spread over every thread and no chunk's finest level holds the rest up.
class TerrainChunkJobs : public RefCounted
{
public:
	struct FinishedLevel
	{
		uint32_t Chunk;
		uint32_t Level;
		Ref<MeshSource> Mesh; // without buffers
	};
	struct Item
	{
		uint32_t Chunk;
		uint32_t Level;
	};

	// The needed levels come first in the order; the first frame waits for them.
	TerrainChunkJobs(const TerrainAsset& terrain, uint32_t cells, std::vector<Item> order, uint32_t needed)
		: Heights(terrain.Heights), Field{ terrain.Resolution, terrain.Size, terrain.HeightScale, Heights.data() }, Cells(cells),
		  ChunksX(terrain.ChunksX), m_Order(std::move(order)), m_Needed(needed), m_Started(new std::atomic<int64_t>[m_Order.size()]()),
		  m_Built(new std::atomic<bool>[m_Order.size()]()), m_Doubled(m_Order.size(), 0)
	{
		m_Finished.reserve(m_Order.size());
		m_Taken.reserve(m_Order.size());
	}

	// A runner per worker. Each builds levels for a while and then goes to the back of the queue
	// again, so that other pool work is not held up behind the whole terrain, while a worker that
	// is running keeps the levels rather than handing them to one that must first wake.
	static void Start(const Ref<TerrainChunkJobs>& jobs)
	{
		const size_t runners = std::min<size_t>(jobs->m_Order.size(), std::max(ThreadPool::GetWorkerCount(), 1u));
		for (size_t i = 0; i < runners; ++i)
			ThreadPool::Submit([jobs] { Run(jobs); });
	}

	// The main thread's wait: it builds levels too (only needed ones when waiting for those).
	void WaitForNeeded() { HelpAndWait(m_Needed, m_NeededDone, m_Needed); }
	void WaitForAll() { HelpAndWait(uint32_t(m_Order.size()), m_Done, uint32_t(m_Order.size())); }

	// The levels finished since the last call; main thread only.
	std::vector<FinishedLevel>& Take()
	{
		m_Taken.clear();
		std::lock_guard lock(m_Lock);
		std::swap(m_Taken, m_Finished);
		return m_Taken;
	}
	bool AllTaken()
	{
		std::lock_guard lock(m_Lock);
		return m_Done.load(std::memory_order_acquire) == m_Order.size() && m_Finished.empty();
	}

	const TerrainHeights Heights;
	const HeightField Field;
	const uint32_t Cells;
	const uint32_t ChunksX;
	std::atomic<bool> Cancelled = false;

private:
	using Clock = std::chrono::steady_clock;
	static constexpr std::chrono::microseconds RunnerSlice{ 2000 };

	static int64_t Now() { return Clock::now().time_since_epoch().count(); }

	static void Run(const Ref<TerrainChunkJobs>& jobs)
	{
		// Alone when the pool is gone (it runs a submitted job at once then): no recursion. A
		// cancelled build skips its levels here, without going round the queue for each.
		const auto until = Clock::now() + RunnerSlice;
		while (jobs->BuildNext(uint32_t(jobs->m_Order.size())))
			if (!jobs->Cancelled.load(std::memory_order_relaxed) && Clock::now() >= until && ThreadPool::IsRunning())
			{
				if (jobs->m_Next.load(std::memory_order_relaxed) < jobs->m_Order.size())
					ThreadPool::Submit([jobs] { Run(jobs); });
				return;
			}
	}

	// Builds the next level of the order when it is below the limit; false when none was left.
	bool BuildNext(uint32_t limit)
	{
		if (m_Next.load(std::memory_order_relaxed) >= limit)
			return false;
		const uint32_t index = m_Next.fetch_add(1, std::memory_order_relaxed);
		// An index past the limit (another thread took the last one below it meanwhile) is built
		// all the same, as no one else will take it.
		if (index >= m_Order.size())
			return false;
		m_Started[index].store(Now(), std::memory_order_relaxed);
		Build(index);
		return true;
	}

	// The first of the threads building a level hands it in; a second copy is dropped.
	void Build(uint32_t index)
	{
		const Item item = m_Order[index];
		const int64_t start = Now();
		Ref<MeshSource> mesh;
		if (!Cancelled.load(std::memory_order_relaxed))
		{
			const ChunkRect rect(Field.Resolution, Cells, item.Chunk % ChunksX, item.Chunk / ChunksX);
			mesh = ChunkMesh(Field, rect.X0, rect.Z0, rect.X1, rect.Z1, rect.Step(int32_t(item.Level)), false);
		}
		if (m_Built[index].exchange(true, std::memory_order_acq_rel))
			return;
		m_LevelTime[item.Level].fetch_add(Now() - start, std::memory_order_relaxed);
		m_LevelCount[item.Level].fetch_add(1, std::memory_order_relaxed);
		if (mesh)
		{
			std::lock_guard lock(m_Lock);
			m_Finished.push_back({ item.Chunk, item.Level, std::move(mesh) });
		}
		if (index < m_Needed)
			m_NeededDone.fetch_add(1, std::memory_order_release);
		m_Done.fetch_add(1, std::memory_order_release);
	}

	// A level below the limit that a thread took more than twice as long ago as such a level
	// takes, and that it has not handed in: its thread was most likely put aside for another
	// process. The main thread builds it too rather than wait. Main thread only.
	bool BuildStraggler(uint32_t limit)
	{
		const uint32_t taken = std::min({ m_Next.load(std::memory_order_relaxed), limit, uint32_t(m_Order.size()) });
		while (m_Oldest < taken && m_Built[m_Oldest].load(std::memory_order_acquire))
			++m_Oldest;
		const int64_t now = Now();
		for (uint32_t index = m_Oldest; index < taken; ++index)
		{
			const int64_t started = m_Started[index].load(std::memory_order_relaxed);
			const uint32_t level = m_Order[index].Level;
			const uint32_t count = m_LevelCount[level].load(std::memory_order_relaxed);
			if (m_Doubled[index] || started == 0 || count == 0 || m_Built[index].load(std::memory_order_acquire))
				continue;
			if (now - started > 2 * m_LevelTime[level].load(std::memory_order_relaxed) / count)
			{
				m_Doubled[index] = 1;
				Build(index);
				return true;
			}
		}
		return false;
	}

	// Once nothing is left to take, at most one level per thread is still being built, so the wait
	// is short: the main thread stays awake, as a sleeping thread may wake milliseconds late, and
	// builds a level itself whose thread seems held up.
	void HelpAndWait(uint32_t limit, const std::atomic<uint32_t>& done, uint32_t target)
	{
		while (BuildNext(limit))
		{
		}
		while (done.load(std::memory_order_acquire) < target)
			if (!BuildStraggler(limit))
				std::this_thread::yield();
	}

	const std::vector<Item> m_Order;
	const uint32_t m_Needed;
	std::atomic<uint32_t> m_Next = 0;
	std::atomic<uint32_t> m_NeededDone = 0;
	std::atomic<uint32_t> m_Done = 0;
	const std::unique_ptr<std::atomic<int64_t>[]> m_Started; // clock ticks when a thread took the level; 0 before
	const std::unique_ptr<std::atomic<bool>[]> m_Built;
	std::atomic<int64_t> m_LevelTime[MaxLevels] = {}; // the build times handed in, per level
	std::atomic<uint32_t> m_LevelCount[MaxLevels] = {};
	std::vector<uint8_t> m_Doubled; // built by the main thread as well; main thread only
	uint32_t m_Oldest = 0;          // no level before it is still out; main thread only
	std::mutex m_Lock;
	std::vector<FinishedLevel> m_Finished;
	std::vector<FinishedLevel> m_Taken;
};

namespace {
	void CancelJobs(Ref<TerrainChunkJobs>& jobs)
	{
		if (jobs)
			jobs->Cancelled = true;
		jobs = nullptr;
	}
}


TerrainAsset::TerrainAsset() = default;

TerrainAsset::~TerrainAsset()
{
	CancelJobs(m_Jobs);
}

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
	return HeightField{ Resolution, Size, HeightScale, Heights.data() }.At(x, z);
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

size_t TerrainAsset::LevelAtDistance(float distance, size_t levels) const
{
	const float level = std::floor(distance / std::max(0.001f, 4.0f * ChunkWorldSize));
	return level >= float(levels - 1) ? levels - 1 : size_t(std::max(0.0f, level));
}

float TerrainAsset::DistanceTo(const TerrainChunk& chunk, const TerrainView& view) const
{
	return glm::length(glm::vec3(view.World * glm::vec4(chunk.Center, 1.0f)) - view.Camera);
}

void TerrainAsset::Update(const TerrainView& view)
{
	if (NeedsRebuild)
	{
		NeedsRebuild = SplatDirty = MaterialDirty = false;
		StartChunkBuild(view);
		UploadSplatmap();
		UpdateMaterial();
		return;
	}
	TakeFinishedChunks();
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
	ResetChunkGrid();
	for (uint32_t z = 0; z < ChunksZ; z++)
		for (uint32_t x = 0; x < ChunksX; x++)
			BuildChunk(x, z);
}

void TerrainAsset::ResetChunkGrid()
{
	CancelJobs(m_Jobs);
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
	ChunkDirty.assign(size_t(n) * n, 0);
}

void TerrainAsset::StartChunkBuild(const TerrainView& view)
{
	ResetChunkGrid();
	if (Chunks.empty())
		return;
	const int32_t levels = LevelCount();
	std::vector<uint32_t> order(Chunks.size());
	std::vector<float> distances(Chunks.size());
	std::vector<int32_t> wanted(Chunks.size());
	for (uint32_t i = 0; i < Chunks.size(); ++i)
	{
		ComputeChunkBox(i % ChunksX, i / ChunksX);
		distances[i] = DistanceTo(Chunks[i], view);
		wanted[i] = int32_t(LevelAtDistance(distances[i], size_t(levels)));
	}
	// The level each chunk is seen at now is made first, and the first frame waits for it, so
	// that it shows the whole terrain; the other levels follow while the game runs, finest first
	// (a chunk the camera comes closer to wants them first). Nearest chunks first throughout.
	std::iota(order.begin(), order.end(), 0u);
	std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return distances[a] < distances[b]; });
	for (TerrainChunk& chunk : Chunks)
		chunk.LODs.assign(size_t(levels), nullptr);
	std::vector<TerrainChunkJobs::Item> items;
	items.reserve(Chunks.size() * size_t(levels));
	for (uint32_t i : order)
		items.push_back({ i, uint32_t(wanted[i]) });
	for (int32_t level = 0; level < levels; ++level)
		for (uint32_t i : order)
			if (level != wanted[i])
				items.push_back({ i, uint32_t(level) });
	m_Jobs = Ref<TerrainChunkJobs>::Create(*this, CellsPerChunk(), std::move(items), uint32_t(Chunks.size()));
	TerrainChunkJobs::Start(m_Jobs);
	m_Jobs->WaitForNeeded();
	TakeFinishedChunks();
}

void TerrainAsset::TakeFinishedChunks()
{
	if (!m_Jobs)
		return;
	for (TerrainChunkJobs::FinishedLevel& finished : m_Jobs->Take())
	{
		if (finished.Chunk >= Chunks.size() || finished.Level >= Chunks[finished.Chunk].LODs.size())
			continue;
		Ref<MeshSource>& slot = Chunks[finished.Chunk].LODs[finished.Level];
		if (slot)
			continue; // rebuilt meanwhile from newer heights
		finished.Mesh->CreateBuffers();
		slot = std::move(finished.Mesh);
	}
	if (m_Jobs->AllTaken())
		m_Jobs = nullptr;
}

void TerrainAsset::FinishChunks()
{
	if (!m_Jobs)
		return;
	m_Jobs->WaitForAll();
	TakeFinishedChunks();
}

void TerrainAsset::BuildChunk(uint32_t chunkX, uint32_t chunkZ)
{
	if (Resolution < 2 || chunkX >= ChunksX || chunkZ >= ChunksZ)
		return;
	const ChunkRect rect(Resolution, CellsPerChunk(), chunkX, chunkZ);
	TerrainChunk& chunk = Chunks[size_t(chunkZ) * ChunksX + chunkX];
	chunk.LODs.clear();
	const int32_t levels = LevelCount();
	for (int32_t level = 0; level < levels; level++)
		chunk.LODs.push_back(BuildChunkMeshSource(rect.X0, rect.Z0, rect.X1, rect.Z1, rect.Step(level)));
	ComputeChunkBox(chunkX, chunkZ);
}

void TerrainAsset::ComputeChunkBox(uint32_t chunkX, uint32_t chunkZ)
{
	const ChunkRect rect(Resolution, CellsPerChunk(), chunkX, chunkZ);
	TerrainChunk& chunk = Chunks[size_t(chunkZ) * ChunksX + chunkX];
	// The rectangle lies inside the field: rows are read straight, without clamping each index.
	float lowest = 1e30f, highest = -1e30f;
	for (uint32_t z = rect.Z0; z <= rect.Z1; z++)
	{
		const float* row = Heights.data() + size_t(z) * Resolution;
		for (uint32_t x = rect.X0; x <= rect.X1; x++)
		{
			const float height = HeightScale * row[x];
			lowest = std::min(lowest, height);
			highest = std::max(highest, height);
		}
	}
	const float spacing = Spacing();
	const float half = Size * 0.5f;
	// Down to the skirt of the coarsest level there can be.
	const float skirt = float(1u << (LevelCount() - 1)) * spacing * 2.0f + 0.05f;
	chunk.Min = glm::vec3(float(rect.X0) * spacing - half, lowest - skirt, float(rect.Z0) * spacing - half);
	chunk.Max = glm::vec3(float(rect.X1) * spacing - half, highest, float(rect.Z1) * spacing - half);
	chunk.Center = (chunk.Min + chunk.Max) * 0.5f;
}

const Ref<MeshSource>* TerrainChunk::BuiltLevel(size_t level) const
{
	for (size_t coarser = level; coarser < LODs.size(); ++coarser)
		if (LODs[coarser])
			return &LODs[coarser];
	for (size_t finer = std::min(level, LODs.size()); finer-- > 0;)
		if (LODs[finer])
			return &LODs[finer];
	return nullptr;
}

Ref<MeshSource> TerrainAsset::BuildChunkMeshSource(uint32_t x0, uint32_t z0, uint32_t x1, uint32_t z1, uint32_t step) const
{
	return ChunkMesh({ Resolution, Size, HeightScale, Heights.data() }, x0, z0, x1, z1, step, true);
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
