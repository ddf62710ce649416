// Submitting 10,000 meshes a frame (1,000 distinct meshes, 10 instances each) through the 3D
// renderer's instanced path, against writing the same bytes into plain arrays: each draw's block of
// material values, its instance records and its indirect record (the mesh's index count read from
// the mesh), timed alternately in one run. The device side is replaced by objects that do nothing,
// so the figure is the renderer's own CPU work over those bytes: material resolution, rings,
// bindings and batches.
#include "MedianRatio.h"
#include "NullDevice.h"
#include "SubmitTiming.h"
#include "support/FakeDevice.h"

#include "Content/Mesh.h"
#include "Core/Log.h"
#include "Scene/Components/RenderComponents.h"
#include "Renderer/Renderer.h"
#include "Renderer3D/Renderer3D.h"
#include "Renderer3D/Renderer3DData.h"
#include "Renderer/RendererAPI.h"

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

using namespace Zelvane;
using namespace Zelvane::Bench;

namespace {
	constexpr uint32_t Meshes = 1000;
	constexpr uint32_t InstancesPerMesh = 10;
	constexpr double Limit = 1.8;

	struct Frame
	{
		std::vector<Ref<MeshSource>> Sources;
		std::vector<std::vector<glm::mat4>> Transforms;
		std::vector<std::vector<int>> EntityIDs;
		MaterialSlot Slot;
		std::unique_ptr<InstanceData[]> Plain = std::make_unique<InstanceData[]>(Meshes * InstancesPerMesh);
		std::unique_ptr<ObjectData[]> PlainDraws = std::make_unique<ObjectData[]>(Meshes);
		std::unique_ptr<DrawIndexedIndirectArgs[]> PlainIndirect = std::make_unique<DrawIndexedIndirectArgs[]>(Meshes);
		Ref<NullCommandBuffer> Commands = Ref<NullCommandBuffer>::Create();

		Frame()
		{
			std::mt19937 random(11);
			std::uniform_real_distribution<float> position(-100.0f, 100.0f), angle(0.0f, 6.28f);
			for (uint32_t m = 0; m < Meshes; m++)
			{
				std::vector<MeshVertex> vertices(8);
				std::vector<uint32_t> indices(36, 0);
				auto source = Ref<MeshSource>::Create(std::move(vertices), std::move(indices), std::vector<Submesh>(1, Submesh{ 0, 0, 36 }));
				source->VertexBuffer = Ref<Testing::FakeVertexBuffer>::Create();
				source->IndexBuffer = Ref<NullIndexBuffer>::Create();
				Sources.push_back(source);
				auto& transforms = Transforms.emplace_back();
				auto& ids = EntityIDs.emplace_back();
				for (uint32_t i = 0; i < InstancesPerMesh; i++)
				{
					transforms.push_back(glm::rotate(glm::translate(glm::mat4(1.0f), { position(random), 0.0f, position(random) }), angle(random), { 0, 1, 0 }));
					ids.push_back(int(m * InstancesPerMesh + i));
				}
			}
		}

		void Submit()
		{
			Renderer::BeginFrame();
			Renderer3D::BeginScene(glm::mat4(1.0f), glm::vec3(0.0f));
			for (uint32_t m = 0; m < Meshes; m++)
				Renderer3D::SubmitMeshInstanced(Sources[m], -1, Slot, Transforms[m], EntityIDs[m], 0);
		}

		// The reference: the bytes the renderer hands the device for each mesh, stored into arrays.
		void WritePlain()
		{
			InstanceData* out = Plain.get();
			for (uint32_t m = 0; m < Meshes; m++)
			{
				ObjectData& draw = PlainDraws[m];
				draw.Albedo = Slot.Albedo;
				draw.Emissive = Slot.Emissive;
				draw.EmissiveStrength = Slot.EmissiveStrength;
				draw.Metallic = Slot.Metallic;
				draw.Roughness = Slot.Roughness;
				draw.Layer = 0;
				draw.AlphaCutoff = Slot.AlphaCutoff;
				for (uint32_t i = 0; i < InstancesPerMesh; i++, out++)
				{
					out->Transform = Transforms[m][i];
					out->EntityID = EntityIDs[m][i];
				}
				PlainIndirect[m] = { uint32_t(Sources[m]->Indices.size()), InstancesPerMesh, 0, 0, 0 };
			}
			benchmark::ClobberMemory();
		}
	};

	Frame* s_Frame = nullptr;

	void BM_InstancedOverPlainArray(benchmark::State& state)
	{
		const Bench::AlternatingTimes times =
			Bench::TimeAlternately(state, [] { s_Frame->Commands->Draws = 0; s_Frame->Submit(); }, [] { s_Frame->WritePlain(); });
		state.counters["FrameMicroseconds"] = std::chrono::duration<double, std::micro>(times.Measured).count() / double(times.Iterations);
		state.counters["DrawCalls"] = s_Frame->Commands->Draws;
	}
	BENCHMARK(BM_InstancedOverPlainArray)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(7)->ReportAggregatesOnly(false);
}

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	Log::Init();
	CurrentRendererAPI = RendererAPIType::None;

	Frame frame;
	s_Frame = &frame;
	// Rings as large as a frame needs.
	InstallNullRenderer3D(frame.Commands, Meshes);

	Bench::CounterReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	Renderer3D::Shutdown();

	const std::optional<double> ratio = reporter.MedianIfMeasured("SubmitOverPlain");
	if (ratio)
		std::printf("CPU time per frame: %.1f us for %u meshes in %u indirect draws\n", reporter.MedianOf("FrameMicroseconds"), Meshes * InstancesPerMesh,
			uint32_t(reporter.MedianOf("DrawCalls")));
	Bench::Figures figures;
	figures.Add("submit-10k-instanced-meshes", ratio, Limit);
	return figures.ExitCode();
}
