// 10,000 textured draws (a 27-entry texture table and 4 uniform buffers each) recorded through
// D3D12CommandBuffer on the stand-in device, against the same list calls made directly (root
// constant-buffer views, 27 descriptor copies, the table and the draw), timed frame by frame in
// alternation in one run. The frame region holds 606 such tables, so the draws go in frames of 500.
// The stand-in's draw checks and replay (about 15 us a draw) are off while timing, so the figure is
// the command buffer's own recording work; both sides still pay the same list and copy calls. A
// checked frame first shows that both sides bind the same things, and every timed draw is counted.
// The run ends with the figure's line, and exits 1 when it is over or not measured:
// "ratio d3d12-textured-draws: VALUEx (limit 3x) ok" (or "over").
#include "MedianRatio.h"
#include "SubmitTiming.h"

#include "Core/Log.h"
#include "Devices/DirectX12/D3D12Buffer.h"
#include "Devices/DirectX12/D3D12CommandBuffer.h"
#include "Devices/DirectX12/D3D12Context.h"
#include "Devices/DirectX12/D3D12Pipeline.h"
#include "Devices/DirectX12/D3D12Texture.h"
#include "D3D12StandIn/StandInControl.h"
#include "Renderer/Renderer.h"
#include "Renderer/RendererAPI.h"
#include "Files/VFS.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

using namespace Zelvane;
namespace fs = std::filesystem;

namespace {
	constexpr uint32_t Draws = 10000;
	constexpr uint32_t DrawsPerFrame = 500;
	constexpr uint32_t Textures = 27;
	constexpr uint32_t UniformBuffers = 4;
	constexpr uint32_t TextureBinding = 4;
	constexpr uint32_t CheckedDraws = 100; // per side, in the one checked frame
	constexpr double Limit = 3.0;

	const char* const ShaderSource = R"(#type vertex
#version 450
layout(location = 0) in vec3 a_Position;
layout(std140, binding = 0) uniform Camera { mat4 ViewProjection; } u_Camera;
layout(std140, binding = 1) uniform Object { mat4 Model; } u_Object;
layout(std140, binding = 2) uniform Material { vec4 Tint; } u_Material;
layout(location = 0) out vec4 v_Tint;
void main() { v_Tint = u_Material.Tint; gl_Position = u_Camera.ViewProjection * u_Object.Model * vec4(a_Position, 1.0); }
#type fragment
#version 450
layout(std140, binding = 3) uniform Draw { ivec4 Index; } u_Draw;
layout(binding = 4) uniform sampler2D u_Textures[27];
layout(location = 0) in vec4 v_Tint;
layout(location = 0) out vec4 o_Colour;
void main() { o_Colour = v_Tint * texture(u_Textures[u_Draw.Index.x], vec2(0.5)); }
)";

	using Clock = std::chrono::steady_clock;

	// The device, the pipeline and everything a draw binds, made once.
	struct Scene
	{
		std::unique_ptr<D3D12Context> Context;
		Ref<Pipeline> TexturedPipeline;
		Ref<VertexBuffer> Vertices;
		Ref<IndexBuffer> Indices;
		std::array<Ref<UniformBuffer>, UniformBuffers> Uniforms;
		std::array<Ref<Texture2D>, Textures> Images;
		Ref<CommandBuffer> Commands;

		bool Init()
		{
			Context = std::make_unique<D3D12Context>(nullptr, 64, 64);
			if (!Context->Init())
				return false;
			D3D12StandIn::SetDrawLogEnabled(false);
			fs::create_directories("Shaders");
			std::ofstream("Shaders/Submit.glsl", std::ios::binary) << ShaderSource;
			PipelineSpecification specification;
			specification.Shader = Shader::Create("Shaders/Submit.glsl");
			specification.Layout = { { "a_Position", VertexAttributeType::Float3 } };
			specification.DebugName = "Submit";
			TexturedPipeline = Pipeline::Create(specification);
			const auto* pipeline = TexturedPipeline.As<D3D12Pipeline>().Raw();
			if (!pipeline || !pipeline->GetPipelineState() || pipeline->GetTextureTableSize() != Textures ||
				pipeline->GetUniformBufferRootParams().size() != UniformBuffers)
				return false;
			const float vertices[12] = {};
			Vertices = VertexBuffer::Create(vertices, sizeof(vertices));
			Vertices->SetLayout(specification.Layout);
			const uint32_t indices[6] = { 0, 1, 2, 2, 3, 0 };
			Indices = IndexBuffer::Create(indices, 6);
			for (uint32_t b = 0; b < UniformBuffers; ++b)
				Uniforms[b] = UniformBuffer::Create(64, b);
			for (auto& image : Images)
				image = Texture2D::Create(1, 1, TextureSpecification{}, {});
			Commands = CommandBuffer::Create();
			return Commands != nullptr;
		}
		// The deferred releases reach the device before it goes; gives what the device reported.
		std::vector<std::string> Shutdown()
		{
			if (Context)
				Context->WaitForGpu();
			Commands = nullptr;
			for (auto& image : Images)
				image = nullptr;
			for (auto& uniform : Uniforms)
				uniform = nullptr;
			Indices = nullptr;
			Vertices = nullptr;
			TexturedPipeline = nullptr;
			Renderer::FlushResourceFreeQueues();
			std::vector<std::string> messages = D3D12StandIn::TakeMessages();
			Context.reset();
			return messages;
		}

		// Frames of DrawsPerFrame draws; only the recording of the draws is timed.
		template<typename Record>
		Clock::duration Frames(Record&& record)
		{
			Clock::duration spent{};
			for (uint32_t first = 0; first < Draws; first += DrawsPerFrame)
			{
				Renderer::BeginFrame();
				Context->BeginFrame();
				const auto start = Clock::now();
				record();
				spent += Clock::now() - start;
				Context->SwapBuffers();
			}
			return spent;
		}

		void ThroughCommandBuffer(uint32_t draws = DrawsPerFrame)
		{
			CommandBuffer& commands = *Commands;
			commands.SetViewport(0, 0, 64, 64);
			commands.BindPipeline(TexturedPipeline);
			commands.BindVertexBuffer(Vertices);
			commands.BindIndexBuffer(Indices);
			for (uint32_t i = 0; i < draws; ++i)
			{
				for (uint32_t b = 0; b < UniformBuffers; ++b)
					commands.BindUniformBuffer(Uniforms[b], b);
				for (uint32_t k = 0; k < Textures; ++k)
					commands.BindTexture(Images[k], TextureBinding, k);
				commands.DrawIndexed();
			}
		}

		// The calls a draw needs, made on the list with everything looked up beforehand.
		void Direct(uint32_t draws = DrawsPerFrame)
		{
			ID3D12GraphicsCommandList* list = Context->GetCommandList();
			ID3D12Device* device = Context->GetDevice();
			const auto& pipeline = *TexturedPipeline.As<D3D12Pipeline>();
			D3D12DescriptorHeap& heap = Context->GetSrvHeap();
			const uint32_t frame = Renderer::GetCurrentFrameIndex();
			const SIZE_T increment = heap.GetDescriptorSize();
			std::array<D3D12_GPU_VIRTUAL_ADDRESS, UniformBuffers> addresses;
			std::array<UINT, UniformBuffers> roots;
			for (uint32_t b = 0; b < UniformBuffers; ++b)
			{
				roots[b] = pipeline.GetUniformBufferRootParams()[b].Index;
				addresses[b] = Uniforms[pipeline.GetUniformBufferRootParams()[b].Binding].As<D3D12UniformBuffer>()->GetGPUAddress(frame);
			}
			std::array<D3D12_CPU_DESCRIPTOR_HANDLE, Textures> sources;
			for (uint32_t k = 0; k < Textures; ++k)
				sources[k] = Images[k].As<D3D12Texture2D>()->GetStagingSrv();
			const UINT table = UINT(pipeline.GetTextureTableIndex());

			const D3D12_VIEWPORT viewport{ 0, 0, 64, 64, 0, 1 };
			const D3D12_RECT scissor{ 0, 0, 64, 64 };
			list->RSSetViewports(1, &viewport);
			list->RSSetScissorRects(1, &scissor);
			list->SetGraphicsRootSignature(pipeline.GetRootSignature());
			list->SetPipelineState(pipeline.GetPipelineState());
			list->IASetPrimitiveTopology(pipeline.GetTopology());
			list->SetGraphicsRootDescriptorTable(UINT(pipeline.GetSamplerTableIndex()), Context->GetSamplerHeapGpuStart());
			const D3D12_VERTEX_BUFFER_VIEW vertexView = Vertices.As<D3D12VertexBuffer>()->GetView();
			const D3D12_INDEX_BUFFER_VIEW indexView = Indices.As<D3D12IndexBuffer>()->GetView();
			list->IASetVertexBuffers(0, 1, &vertexView);
			list->IASetIndexBuffer(&indexView);
			for (uint32_t i = 0; i < draws; ++i)
			{
				for (uint32_t b = 0; b < UniformBuffers; ++b)
					list->SetGraphicsRootConstantBufferView(roots[b], addresses[b]);
				const D3D12DescriptorHeap::Range range = heap.AllocateFrameRange(frame, Textures);
				for (uint32_t k = 0; k < Textures; ++k)
					device->CopyDescriptorsSimple(1, { range.Cpu.ptr + k * increment }, sources[k], D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
				list->SetGraphicsRootDescriptorTable(table, range.Gpu);
				list->DrawIndexedInstanced(6, 1, 0, 0, 0);
			}
		}
	};

	// What a draw bound, leaving out where its table lies in the frame region.
	std::string Bound(const D3D12StandIn::DrawRecord& draw)
	{
		std::string text = fmt::format("{} {} {}", draw.Pipeline, draw.Count, draw.Targets.size());
		for (const D3D12StandIn::RootArgumentRecord& argument : draw.RootArguments)
		{
			text += fmt::format(" [{} {:x}", int(argument.Type), argument.Address);
			for (const D3D12StandIn::DescriptorRecord& descriptor : argument.Table)
				text += fmt::format(" {}:{}:{}", int(descriptor.Type), descriptor.Null, int(descriptor.Format));
			text += "]";
		}
		return text;
	}

	// One frame with the stand-in's checks on, both sides recording in it: every draw passes and
	// the command buffer's draws bind what the direct calls bind. Checks are off afterwards.
	bool SidesAgree(Scene& scene)
	{
		D3D12StandIn::SetDrawChecks(true);
		D3D12StandIn::SetDrawLogEnabled(true);
		D3D12StandIn::TakeDrawLog();
		Renderer::BeginFrame();
		scene.Context->BeginFrame();
		scene.ThroughCommandBuffer(CheckedDraws);
		scene.Direct(CheckedDraws);
		scene.Context->SwapBuffers();
		const std::vector<D3D12StandIn::DrawRecord> draws = D3D12StandIn::TakeDrawLog();
		D3D12StandIn::SetDrawLogEnabled(false);
		D3D12StandIn::SetDrawChecks(false);
		if (draws.size() != 2 * CheckedDraws)
			return false;
		for (uint32_t i = 0; i < CheckedDraws; ++i)
			if (Bound(draws[i]) != Bound(draws[CheckedDraws + i]))
			{
				std::fprintf(stderr, "draw %u differs:\n  command buffer %s\n  direct         %s\n", i, Bound(draws[i]).c_str(),
					Bound(draws[CheckedDraws + i]).c_str());
				return false;
			}
		return true;
	}

	Scene* s_Scene = nullptr;
	bool s_EveryDrawTaken = true;

	// The frames of one side; false when the stand-in did not take every draw.
	template<typename Record>
	bool CountedFrames(Clock::duration& spent, Record&& record)
	{
		const uint64_t before = D3D12StandIn::UncheckedDrawCount();
		spent += s_Scene->Frames(std::forward<Record>(record));
		return D3D12StandIn::UncheckedDrawCount() - before == Draws;
	}

	// One iteration: 10,000 draws each way, a frame through the command buffer, then one direct.
	void BM_CommandBufferOverDirectCalls(benchmark::State& state)
	{
		Bench::AlternatingTimes times;
		for (auto _ : state)
		{
			s_EveryDrawTaken &= CountedFrames(times.Measured, [] { s_Scene->ThroughCommandBuffer(); });
			s_EveryDrawTaken &= CountedFrames(times.Reference, [] { s_Scene->Direct(); });
			times.Iterations++;
		}
		state.counters["SubmitOverPlain"] = double(times.Measured.count()) / double(times.Reference.count());
		state.counters["DrawMicroseconds"] = std::chrono::duration<double, std::micro>(times.Measured).count() / double(times.Iterations * Draws);
	}
	BENCHMARK(BM_CommandBufferOverDirectCalls)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(7)->ReportAggregatesOnly(false);
}

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	Log::Init();
	std::string folder = (fs::temp_directory_path() / "zelvane-bench-XXXXXX").string();
	if (!mkdtemp(folder.data()))
		return 1;
	const fs::path previous = fs::current_path();
	fs::current_path(folder);
	VFS::Initialize();
	CurrentRendererAPI = RendererAPIType::DirectX12;

	Bench::Figures figures;
	{
		Scene scene;
		s_Scene = &scene;
		Bench::CounterReporter reporter;
		bool agree = false;
		if (!scene.Init())
			std::fprintf(stderr, "the Direct3D 12 scene could not be built\n");
		else if (!(agree = SidesAgree(scene)))
			std::fprintf(stderr, "the command buffer's draws and the direct calls' differ\n");
		else
			benchmark::RunSpecifiedBenchmarks(&reporter);
		const std::vector<std::string> messages = scene.Shutdown();
		for (const std::string& message : messages)
			std::fprintf(stderr, "stand-in: %s\n", message.c_str());
		const char* const name = "d3d12-textured-draws";
		if (!agree || !messages.empty() || !s_EveryDrawTaken)
			figures.Missing(name, Limit);
		else if (reporter.Counters.count("SubmitOverPlain"))
		{
			std::printf("CPU time per draw through the command buffer: %.2f us\n", reporter.MedianOf("DrawMicroseconds"));
			figures.Add(name, reporter.MedianOf("SubmitOverPlain"), Limit);
		}
		else
			figures.Missing(name, Limit);
	}
	benchmark::Shutdown();
	fs::current_path(previous);
	fs::remove_all(folder);
	return figures.ExitCode();
}
