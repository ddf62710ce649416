#include "support/StandInFixture.h"

#include <functional>

namespace Zelvane::Testing {
namespace {

namespace SI = D3D12StandIn;

std::string ErrorText(ID3DBlob* error)
{
	return error ? std::string(static_cast<const char*>(error->GetBufferPointer())) : std::string();
}

// Serializes ranges of one table (or root descriptors) and returns the error text, "" on success.
std::string Serialize(const std::vector<D3D12_ROOT_PARAMETER>& parameters, ComPtr<ID3DBlob>* blob = nullptr)
{
	D3D12_ROOT_SIGNATURE_DESC desc{ UINT(parameters.size()), parameters.data(), 0, nullptr, D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT };
	ComPtr<ID3DBlob> out, error;
	const HRESULT hr = D3D12SerializeRootSignature(&desc, D3D_ROOT_SIGNATURE_VERSION_1, &out, &error);
	if (blob)
		*blob = out;
	// An error blob has to exist exactly when serializing failed. Since an empty result means
	// success to the callers, this check also catches a failure that came without a blob.
	EXPECT_EQ(SUCCEEDED(hr), error == nullptr);
	return SUCCEEDED(hr) ? std::string() : ErrorText(error.Get());
}

// Only the pointer to the ranges is stored, so the array has to outlive the serialize call. Shader
// visibility stays zero, which means all stages.
D3D12_ROOT_PARAMETER Table(const D3D12_DESCRIPTOR_RANGE* ranges, UINT count)
{
	D3D12_ROOT_PARAMETER parameter{ D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE };
	parameter.DescriptorTable = { count, ranges };
	return parameter;
}

D3D12_ROOT_PARAMETER RootCbv(UINT reg)
{
	D3D12_ROOT_PARAMETER parameter{ D3D12_ROOT_PARAMETER_TYPE_CBV };
	parameter.Descriptor = { reg, 0 };
	return parameter;
}

TEST(StandInSerializer, RefusesOverlappingRangesOfOneKindAndSpace)
{
	// 32 registers from t1 cover t1 to t32, so the second range meets the first at t32 alone.
	const D3D12_DESCRIPTOR_RANGE spread[] = { { D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 32, 1, 0, D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND },
		{ D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 32, 0, D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND } };
	EXPECT_NE(Serialize({ Table(spread, 2) }).find("Shader register range of type SRV"), std::string::npos);

	// Register 32 is free again once it lies in space 1 or belongs to another kind, u32 instead of
	// t32.
	const D3D12_DESCRIPTOR_RANGE otherSpace[] = { { D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 32, 1, 0, D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND },
		{ D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 32, 1, D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND },
		{ D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 1, 32, 0, D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND } };
	EXPECT_EQ(Serialize({ Table(otherSpace, 3) }), "");

	// The clash is found across parameters too: the table holds b0 and b1, and the root descriptor
	// also claims b1.
	const D3D12_DESCRIPTOR_RANGE cbvs[] = { { D3D12_DESCRIPTOR_RANGE_TYPE_CBV, 2, 0, 0, 0 } };
	EXPECT_NE(Serialize({ RootCbv(1), Table(cbvs, 1) }).find("type CBV"), std::string::npos);

	// Samplers live in a heap type of their own, so one table cannot cover both kinds.
	const D3D12_DESCRIPTOR_RANGE mixed[] = { { D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0, 0, 0 }, { D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER, 1, 0, 0, 1 } };
	EXPECT_NE(Serialize({ Table(mixed, 2) }).find("mixes sampler ranges"), std::string::npos);
}

// A textured draw: one root CBV, an SRV table and a sampler table, into an RGBA8 target.
class StandInDraws : public StandInFixture
{
protected:
	void SetUp() override
	{
		StandInFixture::SetUp();
		// The last number is the place in the table: t2 reads entry 0, and t5 and t6 read entries
		// 1 and 2. The samplers below follow the same layout with s2, s5 and s6.
		static const D3D12_DESCRIPTOR_RANGE textures[] = { { D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 2, 0, 0 }, { D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 2, 5, 0, 1 } };
		static const D3D12_DESCRIPTOR_RANGE samplers[] = { { D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER, 1, 2, 0, 0 }, { D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER, 2, 5, 0, 1 } };
		ComPtr<ID3DBlob> blob;
		ASSERT_EQ(Serialize({ RootCbv(0), Table(textures, 2), Table(samplers, 2) }, &blob), "");
		ASSERT_EQ(Device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), IID_ID3D12RootSignature, &Signature), S_OK);
		EXPECT_EQ(SI::DescribeRootSignature(Signature.Get()).Parameters.size(), 3u);

		VertexCode = CompileHlsl(VertexSource, L"vs_6_0");
		PixelCode = CompileHlsl(PixelSource, L"ps_6_0");
		ASSERT_FALSE(VertexCode.empty());
		ASSERT_FALSE(PixelCode.empty());
		static const D3D12_INPUT_ELEMENT_DESC input[] = { { "POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0 } };
		D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = Describe(input, 1);
		ASSERT_EQ(Device->CreateGraphicsPipelineState(&desc, IID_ID3D12PipelineState, &Pipeline), S_OK);
		Pipeline->SetName(L"textured");
		const auto records = SI::TakePipelineRecords();
		ASSERT_EQ(records.size(), 1u);
		EXPECT_EQ(records[0].InputLayout[0].SemanticName, "POSITION");

		Color = Texture(8, 8, DXGI_FORMAT_R8G8B8A8_UNORM, D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET, 1, L"color");
		RtvHeap = Heap(D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, false);
		Device->CreateRenderTargetView(Color.Get(), nullptr, RtvHeap->GetCPUDescriptorHandleForHeapStart());
		Albedo = Texture(4, 4, DXGI_FORMAT_R8G8B8A8_UNORM, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, D3D12_RESOURCE_FLAG_NONE, 1, L"albedo");
		// The tables read three entries; the spare room lets a test write a descriptor that no
		// draw reads.
		Views = Heap(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 16, true);
		Samplers = Heap(D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, 16, true);
		Uniforms = Buffer(65536, D3D12_HEAP_TYPE_UPLOAD, D3D12_RESOURCE_STATE_GENERIC_READ, L"uniforms");
		Vertices = Buffer(4096, D3D12_HEAP_TYPE_UPLOAD, D3D12_RESOURCE_STATE_GENERIC_READ, L"vertices");

		const UINT increment = Device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
		D3D12_SHADER_RESOURCE_VIEW_DESC view{ DXGI_FORMAT_R8G8B8A8_UNORM, D3D12_SRV_DIMENSION_TEXTURE2D, D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING };
		view.Texture2D.MipLevels = 1;
		const auto start = Views->GetCPUDescriptorHandleForHeapStart();
		// Entry 0 has an explicit view, entry 1 is a null view and entry 2 takes its view from the
		// resource. A null resource needs the description, since nothing else gives the format and
		// dimension.
		Device->CreateShaderResourceView(Albedo.Get(), &view, start);
		Device->CreateShaderResourceView(nullptr, &view, { start.ptr + increment });
		Device->CreateShaderResourceView(Albedo.Get(), nullptr, { start.ptr + 2 * increment });
		D3D12_SAMPLER_DESC sampler{ D3D12_FILTER_MIN_MAG_MIP_LINEAR, D3D12_TEXTURE_ADDRESS_MODE_WRAP, D3D12_TEXTURE_ADDRESS_MODE_WRAP, D3D12_TEXTURE_ADDRESS_MODE_WRAP };
		const UINT samplerIncrement = Device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER);
		for (UINT i = 0; i < 3; ++i)
			Device->CreateSampler(&sampler, { Samplers->GetCPUDescriptorHandleForHeapStart().ptr + i * samplerIncrement });
	}

	// The result points into VertexCode, PixelCode and the caller's input array, so these must
	// stay alive and unchanged until the pipeline has been created. Fields not set here stay zero,
	// so no depth format is declared.
	D3D12_GRAPHICS_PIPELINE_STATE_DESC Describe(const D3D12_INPUT_ELEMENT_DESC* input, UINT count)
	{
		D3D12_GRAPHICS_PIPELINE_STATE_DESC desc{};
		desc.pRootSignature = Signature.Get();
		desc.VS = { VertexCode.data(), VertexCode.size() };
		desc.PS = { PixelCode.data(), PixelCode.size() };
		desc.InputLayout = { input, count };
		desc.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
		desc.NumRenderTargets = 1;
		desc.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
		desc.SampleDesc = { 1, 0 };
		desc.SampleMask = UINT_MAX;
		return desc;
	}

	static constexpr const char* VertexSource = R"(
cbuffer Camera : register(b0) { float4x4 ViewProjection; int EntityId; };
struct Out { float4 Position : SV_Position; float2 Uv : TEXCOORD0; };
Out main(float3 position : POSITION) { Out o; o.Position = mul(ViewProjection, float4(position, 1)); o.Uv = position.xy; return o; }
)";
	// Sampling Extra[1] reaches t6 and s6, the last entries of both tables, so the array ranges
	// have to be matched by more than their first register.
	static constexpr const char* PixelSource = R"(
Texture2D Albedo : register(t2);
SamplerState AlbedoSampler : register(s2);
Texture2D Extra[2] : register(t5);
SamplerState ExtraSampler[2] : register(s5);
float4 main(float4 position : SV_Position, float2 uv : TEXCOORD0) : SV_Target0
{
	return Albedo.Sample(AlbedoSampler, uv) + Extra[1].Sample(ExtraSampler[1], uv);
}
)";

	// Binds everything the draw needs; `skip` leaves out one root parameter.
	void Bind(int skip = -1)
	{
		// Heaps and root signature come before the root arguments: table handles point into the
		// bound heaps, and the arguments belong to the signature set on the list.
		ID3D12DescriptorHeap* heaps[] = { Views.Get(), Samplers.Get() };
		List->SetDescriptorHeaps(2, heaps);
		List->SetGraphicsRootSignature(Signature.Get());
		List->SetPipelineState(Pipeline.Get());
		if (skip != 0)
			List->SetGraphicsRootConstantBufferView(0, Uniforms->GetGPUVirtualAddress());
		if (skip != 1)
			List->SetGraphicsRootDescriptorTable(1, Views->GetGPUDescriptorHandleForHeapStart());
		if (skip != 2)
			List->SetGraphicsRootDescriptorTable(2, Samplers->GetGPUDescriptorHandleForHeapStart());
		const auto rtv = RtvHeap->GetCPUDescriptorHandleForHeapStart();
		List->OMSetRenderTargets(1, &rtv, FALSE, nullptr);
		D3D12_VIEWPORT viewport{ 0, 0, 8, 8, 0, 1 };
		D3D12_RECT scissor{ 0, 0, 8, 8 };
		List->RSSetViewports(1, &viewport);
		List->RSSetScissorRects(1, &scissor);
		List->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
		// 36 bytes with a stride of 12 hold three float3 positions, just enough for one triangle.
		D3D12_VERTEX_BUFFER_VIEW vertices{ Vertices->GetGPUVirtualAddress(), 36, 12 };
		List->IASetVertexBuffers(0, 1, &vertices);
	}

	std::vector<uint8_t> VertexCode, PixelCode;
	ComPtr<ID3D12RootSignature> Signature;
	ComPtr<ID3D12PipelineState> Pipeline;
	ComPtr<ID3D12Resource> Color, Albedo, Uniforms, Vertices;
	ComPtr<ID3D12DescriptorHeap> RtvHeap, Views, Samplers;
};

TEST_F(StandInDraws, PipelinesAreCheckedAgainstRootSignatureAndInputLayout)
{
	// The vertex shader's one input is POSITION, so a layout offering only TEXCOORD leaves it
	// unfed.
	static const D3D12_INPUT_ELEMENT_DESC wrong[] = { { "TEXCOORD", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0 } };
	D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = Describe(wrong, 1);
	ComPtr<ID3D12PipelineState> pipeline;
	EXPECT_EQ(Device->CreateGraphicsPipelineState(&desc, IID_ID3D12PipelineState, &pipeline), E_INVALIDARG);
	Expect({ "takes input POSITION0, which the input layout does not give" });

	static const D3D12_INPUT_ELEMENT_DESC input[] = { { "POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0 } };
	desc = Describe(input, 1);
	// The signature covers t2, t5 and t6, so t9 falls outside, while s2 is valid and adds no
	// message.
	const auto outside = CompileHlsl("Texture2D T : register(t9); SamplerState S : register(s2);\n"
		"float4 main(float4 p : SV_Position) : SV_Target0 { return T.Sample(S, p.xy); }", L"ps_6_0");
	desc.PS = { outside.data(), outside.size() };
	EXPECT_EQ(Device->CreateGraphicsPipelineState(&desc, IID_ID3D12PipelineState, &pipeline), E_INVALIDARG);
	desc.PS = { VertexCode.data(), VertexCode.size() };
	EXPECT_EQ(Device->CreateGraphicsPipelineState(&desc, IID_ID3D12PipelineState, &pipeline), E_INVALIDARG);
	const uint8_t damaged[] = { 'Z', 'D', 'X', 'L', 1 };
	desc.PS = { damaged, sizeof(damaged) };
	EXPECT_EQ(Device->CreateGraphicsPipelineState(&desc, IID_ID3D12PipelineState, &pipeline), E_INVALIDARG);
	Expect({ "reads t9 (space 0), which the root signature does not hold", "a vertex shader object in the pixel stage",
		"not an object of the stand-in compiler" });
	SI::TakePipelineRecords();
}

TEST(StandInCompiler, TakesTheSevenArgumentsAndReportsHlslErrors)
{
	std::string error;
	EXPECT_TRUE(CompileHlsl("float4 main() : SV_Target0 { return undefinedName; }", L"ps_6_0", &error).empty());
	EXPECT_NE(error.find("undefinedName"), std::string::npos) << error;
	EXPECT_TRUE(CompileHlsl("float4 main() : SV_Target0 { return 1; }", L"ps_5_0", &error).empty());
	EXPECT_NE(error.find("-T vs_6_0|ps_6_0|cs_6_0"), std::string::npos) << error;
	// The switch is shared state and no fixture resets it here, so ResetControl has to run before
	// the test ends or later tests would find no compiler.
	SI::SetCompilerAvailable(false);
	ComPtr<IDxcCompiler3> compiler;
	EXPECT_TRUE(FAILED(DxcCreateInstance(CLSID_DxcCompiler, __uuidof(IDxcCompiler3), &compiler)));
	SI::ResetControl();
}

TEST_F(StandInDraws, RecordsPipelineTargetsRootArgumentsAndTables)
{
	SI::SetCaptureDrawData(true);
	const int32_t entity = 42;
	// Root argument 0 points at the start of the uniforms, so the bytes captured with the draw
	// have to begin with this value. It is written before recording, as later writes to memory
	// that a recorded draw reads are reported.
	Write(Uniforms.Get(), &entity, 4);
	Bind();
	List->DrawInstanced(3, 1, 0, 0);
	Run();
	const auto draws = SI::TakeDrawLog();
	ASSERT_EQ(draws.size(), 1u);
	const auto& draw = draws[0];
	EXPECT_EQ(draw.Pipeline, "textured");
	EXPECT_EQ(draw.Count, 3u);
	EXPECT_EQ(draw.Targets, std::vector<std::string>{ "resource 'color'" });
	EXPECT_EQ(draw.TargetFormats, std::vector<DXGI_FORMAT>{ DXGI_FORMAT_R8G8B8A8_UNORM });
	ASSERT_EQ(draw.RootArguments.size(), 3u);
	int32_t bound = 0;
	std::memcpy(&bound, draw.RootArguments[0].Data.data(), 4);
	EXPECT_EQ(bound, 42);
	const auto& table = draw.RootArguments[1].Table;
	// Three entries, one for t2 and two for t5 and t6, though the heap has 16: the log follows the
	// ranges of the root signature.
	ASSERT_EQ(table.size(), 3u);
	EXPECT_EQ(table[0].Resource, "albedo");
	EXPECT_TRUE(table[1].Null);
	EXPECT_EQ(table[2].Resource, "albedo");
	ASSERT_EQ(draw.RootArguments[2].Table.size(), 3u);
	EXPECT_EQ(draw.RootArguments[2].Table[0].Filter, D3D12_FILTER_MIN_MAG_MIP_LINEAR);
}

// A log nobody takes (the player on the stand-in) keeps only the newest draws.
TEST_F(StandInDraws, AnUntakenDrawLogKeepsTheNewestDraws)
{
	Bind();
	const UINT draws = UINT(SI::DrawLogCapacity) + 100;
	// Each draw starts at its own vertex number, which identifies it in the log.
	for (UINT i = 0; i < draws; ++i)
		List->DrawInstanced(3, 1, i, 0);
	Run();
	const auto log = SI::TakeDrawLog();
	// The size may fall anywhere from half the capacity to all of it, so older draws can be
	// dropped in blocks. Whatever is kept must be an unbroken tail: of 1000 draws with 600 kept,
	// the first starts at 400 and the last at 999.
	ASSERT_LE(log.size(), SI::DrawLogCapacity);
	ASSERT_GE(log.size(), SI::DrawLogCapacity / 2);
	EXPECT_EQ(log.back().Start, draws - 1);
	EXPECT_EQ(log.front().Start, draws - UINT(log.size())) << "the newest, in order";
}

TEST_F(StandInDraws, RefusesDrawsThatBreakTheBindingRules)
{
	// The message is expected before any Run, so a root parameter that was never set is reported
	// while recording.
	Bind(1);
	List->DrawInstanced(3, 1, 0, 0);
	Expect({ "root parameter 1 was never set" });

	// A target of another format than the pipeline draws.
	auto wide = Texture(8, 8, DXGI_FORMAT_R16G16B16A16_FLOAT, D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
	auto heap = Heap(D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, false);
	Device->CreateRenderTargetView(wide.Get(), nullptr, heap->GetCPUDescriptorHandleForHeapStart());
	Bind();
	const auto rtv = heap->GetCPUDescriptorHandleForHeapStart();
	// Replaces the target that Bind has just set, so it has to follow Bind. In the message, 10 is
	// DXGI_FORMAT_R16G16B16A16_FLOAT and 28 is DXGI_FORMAT_R8G8B8A8_UNORM.
	List->OMSetRenderTargets(1, &rtv, FALSE, nullptr);
	List->DrawInstanced(3, 1, 0, 0);
	Expect({ "target 0 has format 10, the pipeline state 28" });
	Run();
	EXPECT_TRUE(SI::TakeDrawLog().empty());
}

// Unchecked draws are counted and nothing more; checks come back for the next draw.
TEST_F(StandInDraws, DrawsWithoutChecksAreOnlyCounted)
{
	Bind(1);
	SI::SetDrawChecks(false);
	// The counter keeps running across draws, so the test compares differences. The last
	// comparison still gives 3, as a checked draw does not count.
	const uint64_t before = SI::UncheckedDrawCount();
	for (UINT i = 0; i < 3; ++i)
		List->DrawInstanced(3, 1, i, 0);
	Run();
	EXPECT_EQ(SI::UncheckedDrawCount() - before, 3u);
	EXPECT_TRUE(SI::TakeDrawLog().empty());
	Expect({});

	SI::SetDrawChecks(true);
	Bind(1);
	List->DrawInstanced(3, 1, 0, 0);
	Expect({ "root parameter 1 was never set" });
	EXPECT_EQ(SI::UncheckedDrawCount() - before, 3u);
}

TEST_F(StandInDraws, ChecksStatesAndTableContentsWhenTheDrawRuns)
{
	Bind();
	// Both barriers are recorded ahead of the draw, so the states become wrong only as the list
	// executes and the messages come after Run. 0x400 is COPY_DEST, and 0xc0 joins the two
	// shader-resource states.
	Transition(Albedo.Get(), D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, D3D12_RESOURCE_STATE_COPY_DEST);
	Transition(Color.Get(), D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
	List->DrawInstanced(3, 1, 0, 0);
	Run();
	Expect({ "a render target needs 0x4", "'albedo' subresource 0 is in state 0x400 where a descriptor table needs 0xc0",
		"'albedo' subresource 0 is in state 0x400 where a descriptor table needs 0xc0" }); // entries 0 and 2

	// An entry never written, and one naming a released texture.
	const UINT increment = Device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
	// Entry 2 gets a copy from a fresh heap whose descriptor was never written. The temporary heap
	// lives to the end of this statement, long enough for the copy.
	Device->CopyDescriptorsSimple(1, { Views->GetCPUDescriptorHandleForHeapStart().ptr + 2 * increment },
		Heap(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 1, false)->GetCPUDescriptorHandleForHeapStart(), D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
	Albedo.Reset();
	// Brings the target back to the state a draw needs, so only the table entries are reported.
	// Entry 1, a null view, is accepted.
	Transition(Color.Get(), D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, D3D12_RESOURCE_STATE_RENDER_TARGET);
	Bind();
	List->DrawInstanced(3, 1, 0, 0);
	Run();
	Expect({ "entry 0 of root parameter 1 names a released resource", "entry 2 of root parameter 1 holds nothing" });
	SI::TakeDrawLog();
}

// What a recorded draw reads (upload memory in full, the descriptors of its tables) must not change
// before the draw runs: each rewrite between recording and execution is reported once.
TEST_F(StandInDraws, WhatARecordedDrawReadsRewrittenBeforeItRunsIsReported)
{
	const float moved = 1.0f;
	const UINT increment = Device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
	const struct
	{
		const char* Rewrite;
		std::function<void()> Write;
		// Null means that the rewrite must pass without a report.
		const char* Message;
	} cases[] = {
		{ "a vertex", [&] { Write(Vertices.Get(), &moved, 4); }, "resource 'vertices' bytes 0..36 that a recorded draw reads were rewritten" },
		{ "constants past the first 256 bytes", [&] { Write(Uniforms.Get(), &moved, 4, 4096); },
			"resource 'uniforms' bytes 0..65536 that a recorded draw reads were rewritten" },
		{ "a table's descriptor", [&] {
			D3D12_SHADER_RESOURCE_VIEW_DESC view{ DXGI_FORMAT_R8G8B8A8_UNORM, D3D12_SRV_DIMENSION_TEXTURE2D, D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING };
			view.Texture2D.MipLevels = 1;
			Device->CreateShaderResourceView(nullptr, &view, Views->GetCPUDescriptorHandleForHeapStart());
		}, "DESCRIPTOR_TABLE_REWRITTEN: entry 0 of root parameter 1 changed between the draw's recording and its execution" },
		{ "a descriptor the draw does not read", [&] {
			// Entry 9 lies outside the table, which covers entries 0 to 2.
			Device->CreateShaderResourceView(Albedo.Get(), nullptr, { Views->GetCPUDescriptorHandleForHeapStart().ptr + 9 * increment });
		}, nullptr },
	};
	for (const auto& test : cases)
	{
		SCOPED_TRACE(test.Rewrite);
		Bind();
		List->DrawInstanced(3, 1, 0, 0);
		// Close, execute and wait are spelled out instead of calling Run, because the rewrite has
		// to fall between recording and execution.
		ASSERT_EQ(List->Close(), S_OK);
		test.Write(); // while the draw is recorded, not yet run
		ID3D12CommandList* lists[] = { List.Get() };
		Queue->ExecuteCommandLists(1, lists);
		Wait();
		Expect(test.Message ? std::vector<std::string>{ test.Message } : std::vector<std::string>{});
		// The allocator may be reset only after the wait, when the GPU is done with the list; the
		// list is then opened again for the next case.
		ASSERT_EQ(Allocator->Reset(), S_OK);
		ASSERT_EQ(List->Reset(Allocator.Get(), nullptr), S_OK);
		SI::TakeDrawLog();
	}
}

} // namespace
} // namespace Zelvane::Testing
