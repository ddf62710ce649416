// Foliage on the CPU, each figure timed alternately against its reference in one run:
// - scattering one prototype at the 700 x 700 cell cap against a plain loop that makes the same
//   hashes and the same five height samples per cell;
// - submitting 100,000 foliage instances a frame through the scene and the 3D renderer (over
//   device objects that do nothing) against building the same matrices into an array; once warm,
//   a frame must allocate nothing.
// The run ends with one line per figure, and exits 1 when one is over or not measured:
// "ratio scatter-700x700-cells-over-plain-loop: VALUEx (limit 1.5x) ok" (or "over");
// "ratio submit-100k-foliage-instances-over-plain-array: VALUEx (limit 2x) ok" (or "over").
#include "MedianRatio.h"
#include "NullDevice.h"
#include "SubmitTiming.h"
#include "support/FakeDevice.h"

#include "Content/Foliage.h"
#include "Content/Mesh.h"
#include "Content/TerrainAsset.h"
#include "Content/TerrainComponents.h"
#include "Core/Allocator.h"
#include "Core/Log.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "SceneDrawing/SceneRenderer.h"
#include "Renderer/Renderer.h"
#include "Renderer/RendererAPI.h"
#include "Renderer3D/Renderer3D.h"
#include "Renderer3D/Renderer3DData.h"

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

using namespace Zelvane;
using namespace Zelvane::Bench;

namespace {
	constexpr double ScatterLimit = 1.5;
	constexpr double SubmitLimit = 2.0;
	constexpr uint32_t Instances = 100000;
	constexpr float TerrainSize = 700.0f; // at density 1, 700 cells a side: the cap

	Ref<TerrainAsset> Hills()
	{
		Ref<TerrainAsset> terrain = Ref<TerrainAsset>::Create();
		terrain->Resolution = 257;
		terrain->Size = TerrainSize;
		terrain->HeightScale = 4.0f;
		terrain->Heights.resize(size_t(terrain->Resolution) * terrain->Resolution);
		for (uint32_t z = 0; z < terrain->Resolution; z++)
			for (uint32_t x = 0; x < terrain->Resolution; x++)
				terrain->Heights[size_t(z) * terrain->Resolution + x] = std::sin(float(x) * 0.05f) * std::cos(float(z) * 0.07f);
		// Drawn as loaded: no rebuild, splat map or material is asked for.
		terrain->NeedsRebuild = false;
		return terrain;
	}

	float Draw(uint32_t value) { return float(value & 0xFFFFFFu) * (1.0f / 16777216.0f); }

	struct ScatterFixture
	{
		Ref<TerrainAsset> Terrain = Hills();
		FoliageComponent Foliage;
		float Sum = 0.0f;

		ScatterFixture()
		{
			FoliagePrototype& prototype = Foliage.Prototypes.emplace_back();
			prototype.Density = 1.0f;
			prototype.SlopeLimit = 89.0f;
			Foliage.DensityData.clear();
		}

		void Scatter()
		{
			Foliage.NeedsScatter = true;
			ScatterFoliage(Foliage, *Terrain);
			benchmark::DoNotOptimize(Foliage.Instances.front().data());
		}

		// The scatter's hashes and height samples (the point and its four slope probes), summed.
		void PlainLoop()
		{
			const TerrainAsset& terrain = *Terrain;
			const uint32_t seed = Foliage.Prototypes.front().Seed;
			const uint32_t n = 700;
			const float half = TerrainSize * 0.5f, cell = TerrainSize / float(n);
			const float probe = TerrainSize / float(terrain.Resolution - 1);
			float sum = 0.0f;
			for (uint32_t j = 0; j < n; j++)
			{
				const uint32_t rowHash = FoliageHash(j * 19349663u);
				for (uint32_t k = 0; k < n; k++)
				{
					const uint32_t h = FoliageHash(rowHash ^ FoliageHash(k * 73856093u) ^ seed);
					const float x = (Draw(h) + float(k)) * cell - half;
					const float z = (Draw(FoliageHash(h ^ 0x9e3779b9u)) + float(j)) * cell - half;
					sum += Draw(FoliageHash(h ^ 0x85ebca6bu));
					sum += terrain.SampleHeight(x, z);
					sum += terrain.SampleHeight(x - probe, z) + terrain.SampleHeight(x + probe, z);
					sum += terrain.SampleHeight(x, z - probe) + terrain.SampleHeight(x, z + probe);
					sum += Draw(FoliageHash(h ^ 0x27d4eb2fu)) + Draw(FoliageHash(h ^ 0xc2b2ae35u));
				}
			}
			Sum = sum;
			benchmark::DoNotOptimize(Sum);
		}
	};

	Ref<MeshSource> Cone()
	{
		auto source = Ref<MeshSource>::Create(std::vector<MeshVertex>(8), std::vector<uint32_t>(36, 0), std::vector<Submesh>(1, Submesh{ 0, 0, 36 }));
		source->VertexBuffer = Ref<Testing::FakeVertexBuffer>::Create();
		source->IndexBuffer = Ref<NullIndexBuffer>::Create();
		return source;
	}

	struct SubmitFixture
	{
		Ref<Scene> World = Ref<Scene>::Create();
		Ref<NullCommandBuffer> Commands = Ref<NullCommandBuffer>::Create();
		glm::mat4 Placement = glm::translate(glm::mat4(1.0f), glm::vec3(5.0f, -2.0f, 3.0f));
		std::vector<FoliageInstance> Placed;
		std::unique_ptr<InstanceData[]> Plain = std::make_unique<InstanceData[]>(Instances);
		int EntityID = 0;

		SubmitFixture()
		{
			std::mt19937 random(3);
			std::uniform_real_distribution<float> spread(-300.0f, 300.0f), angle(0.0f, 6.28f), scale(0.7f, 1.4f);
			Placed.resize(Instances);
			for (FoliageInstance& instance : Placed)
			{
				instance.Position = glm::vec3(spread(random), 0.0f, spread(random));
				instance.Rotation = glm::mat3(glm::rotate(glm::mat4(1.0f), angle(random), glm::vec3(0, 1, 0)));
				instance.Scale = scale(random);
			}

			Entity entity = World->CreateEntity();
			entity.GetComponent<TransformComponent>().Translation = glm::vec3(Placement[3]);
			entity.AddComponent<TerrainComponent>().TerrainRef = Hills();
			FoliageComponent& foliage = entity.AddComponent<FoliageComponent>();
			FoliagePrototype& prototype = foliage.Prototypes.emplace_back();
			prototype.MeshRef = Ref<Mesh>::Create(Cone());
			prototype.MaxDistance = 1e6f; // every instance is drawn
			foliage.Instances.push_back(Placed);
			foliage.NeedsScatter = false;
			EntityID = int(entity.GetHandle());
		}

		void Submit()
		{
			Renderer::BeginFrame();
			Renderer3D::BeginScene(glm::mat4(1.0f), glm::vec3(0.0f));
			SceneRenderer::SubmitFoliage(*World, glm::vec3(0.0f));
		}

		// The reference: each instance's world matrix, with its entity, stored into one array.
		void WritePlain()
		{
			InstanceData* out = Plain.get();
			for (const FoliageInstance& instance : Placed)
			{
				const glm::mat4 local(glm::vec4(instance.Rotation[0], 0.0f), glm::vec4(instance.Rotation[1], 0.0f),
					glm::vec4(instance.Rotation[2], 0.0f), glm::vec4(instance.Position, 1.0f));
				out->Transform = Placement * glm::scale(local, glm::vec3(instance.Scale));
				out->EntityID = EntityID;
				out++;
			}
			benchmark::ClobberMemory();
		}
	};

	ScatterFixture* s_Scatter = nullptr;
	SubmitFixture* s_Submit = nullptr;

	void BM_ScatterOverPlainLoop(benchmark::State& state)
	{
		Bench::TimeAlternatelyAs(state, "ScatterOverPlain", [] { s_Scatter->Scatter(); }, [] { s_Scatter->PlainLoop(); });
		state.counters["Instances"] = double(s_Scatter->Foliage.Instances.front().size());
	}
	BENCHMARK(BM_ScatterOverPlainLoop)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(7);

	void BM_SubmitOverPlainArray(benchmark::State& state)
	{
		s_Submit->Submit(); // warm: the scratch lists reach their size
		uint64_t allocations = 0;
		const Bench::AlternatingTimes times = Bench::TimeAlternately(
			state,
			[&] {
				const uint64_t before = Allocator::GetStats().AllocationCount;
				s_Submit->Submit();
				allocations += Allocator::GetStats().AllocationCount - before;
			},
			[] { s_Submit->WritePlain(); });
		state.counters["AllocationsPerFrame"] = double(allocations) / double(times.Iterations);
	}
	BENCHMARK(BM_SubmitOverPlainArray)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(7);
}

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	Log::Init();
	CurrentRendererAPI = RendererAPIType::None;

	ScatterFixture scatter;
	s_Scatter = &scatter;
	SubmitFixture submit;
	s_Submit = &submit;
	// Rings as large as a frame needs.
	InstallNullRenderer3D(submit.Commands, Instances / Renderer3DData::MaxInstancesPerBatch + 1);

	Bench::CounterReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	Renderer3D::Shutdown();

	Bench::Figures figures;
	if (reporter.Counters.count("ScatterOverPlain"))
	{
		std::printf("instances scattered: %.0f\n", reporter.MedianOf("Instances"));
		figures.Add("scatter-700x700-cells-over-plain-loop", reporter.MedianOf("ScatterOverPlain"), ScatterLimit);
	}
	else
		figures.Missing("scatter-700x700-cells-over-plain-loop", ScatterLimit);
	if (reporter.Counters.count("SubmitOverPlain"))
	{
		double allocations = 0.0;
		for (double perFrame : reporter.Counters["AllocationsPerFrame"])
			allocations = std::max(allocations, perFrame);
		std::printf("allocations per warm frame (most in a repetition): %.2f\n", allocations);
		figures.Add("submit-100k-foliage-instances-over-plain-array", reporter.MedianOf("SubmitOverPlain"), SubmitLimit);
		if (allocations > 0.0)
			return 1;
	}
	else
		figures.Missing("submit-100k-foliage-instances-over-plain-array", SubmitLimit);
	return figures.ExitCode();
}
