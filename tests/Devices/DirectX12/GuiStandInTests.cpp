#include "support/StandInFixture.h"
#include "D3D12StandIn/D3DCompiler.h"

namespace Zelvane::Testing {
namespace {

namespace SI = D3D12StandIn;

// The inputs are matched to the vertex layout by semantic, not by position, so the colour may come
// before the texture coordinate here and after it in the layout.
const char* VertexSource = R"(
cbuffer vertexBuffer : register(b0) { float4x4 ProjectionMatrix; };
struct VS_INPUT { float2 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
struct PS_INPUT { float4 pos : SV_POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
PS_INPUT main(VS_INPUT input) { PS_INPUT o; o.pos = mul(ProjectionMatrix, float4(input.pos, 0, 1)); o.col = input.col; o.uv = input.uv; return o; })";

const char* PixelSource = R"(
struct PS_INPUT { float4 pos : SV_POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
SamplerState sampler0 : register(s0);
Texture2D texture0 : register(t0);
float4 main(PS_INPUT input) : SV_Target { return input.col * texture0.Sample(sampler0, input.uv); })";

// Reads the blob as a C string, so its text must end in a null character. A null blob gives an
// empty string, which lets callers pass on an error blob that was not filled in.
std::string Text(ID3DBlob* blob)
{
	return blob ? std::string(static_cast<const char*>(blob->GetBufferPointer())) : std::string();
}

// A result code and a code blob that disagree fail the running test here. The error text is
// replaced on each call, so a string reused between calls does not keep an older message.
ComPtr<ID3DBlob> Compile(const char* source, const char* profile, std::string* error = nullptr, const D3D_SHADER_MACRO* defines = nullptr)
{
	ComPtr<ID3DBlob> code, errors;
	const HRESULT hr = D3DCompile(source, strlen(source), nullptr, defines, nullptr, "main", profile, 0, 0, &code, &errors);
	EXPECT_EQ(SUCCEEDED(hr), code != nullptr);
	if (error)
		*error = Text(errors.Get());
	return code;
}

// The GUI back end's root signature: 16 root constants at b0 for the vertex stage, a one-view
// table at t0 and a static sampler for the pixel stage.
class GuiPipeline : public StandInFixture
{
protected:
	// Returns the serializer's failure, with its text, or else the result of pipeline creation. A
	// refused signature therefore ends the call before any shader is compiled.
	HRESULT Create(D3D12_SHADER_VISIBILITY samplerVisibility, std::string* serializeError = nullptr, bool samplerTable = false)
	{
		const D3D12_DESCRIPTOR_RANGE view{ D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0, 0, 0 };
		const D3D12_DESCRIPTOR_RANGE sampler{ D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER, 1, 0, 0, 0 };
		// All three entries are filled in, but the sampler table counts only when the description
		// below says 3 parameters.
		D3D12_ROOT_PARAMETER parameters[3]{};
		parameters[0].ParameterType = D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS;
		parameters[0].Constants = { 0, 0, 16 };
		parameters[0].ShaderVisibility = D3D12_SHADER_VISIBILITY_VERTEX;
		parameters[1].ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
		parameters[1].DescriptorTable = { 1, &view };
		parameters[1].ShaderVisibility = D3D12_SHADER_VISIBILITY_PIXEL;
		parameters[2].ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
		parameters[2].DescriptorTable = { 1, &sampler };
		parameters[2].ShaderVisibility = D3D12_SHADER_VISIBILITY_PIXEL;
		// The register and space stay zero, so this sampler sits at s0, the same register as the
		// sampler table's range.
		D3D12_STATIC_SAMPLER_DESC staticSampler{ D3D12_FILTER_MIN_MAG_MIP_LINEAR };
		staticSampler.ShaderVisibility = samplerVisibility;
		const D3D12_ROOT_SIGNATURE_DESC desc{ samplerTable ? 3u : 2u, parameters, 1, &staticSampler, D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT };
		ComPtr<ID3DBlob> blob, error;
		if (HRESULT hr = D3D12SerializeRootSignature(&desc, D3D_ROOT_SIGNATURE_VERSION_1, &blob, &error); FAILED(hr))
		{
			if (serializeError)
				*serializeError = Text(error.Get());
			return hr;
		}
		ComPtr<ID3D12RootSignature> signature;
		EXPECT_EQ(Device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), IID_ID3D12RootSignature, &signature), S_OK);
		EXPECT_EQ(SI::DescribeRootSignature(signature.Get()).StaticSamplers, 1u);

		const auto vertex = Compile(VertexSource, "vs_5_0");
		const auto pixel = Compile(PixelSource, "ps_5_0");
		// Two floats take 8 bytes, so the position is at 0, the texture coordinate at 8 and the
		// packed colour at 16.
		const D3D12_INPUT_ELEMENT_DESC layout[] = { { "POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0 }, { "TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 8 },
			{ "COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 16 } };
		D3D12_GRAPHICS_PIPELINE_STATE_DESC pso{ signature.Get() };
		// The description holds plain pointers into both blobs, so they must live until the
		// pipeline is created.
		pso.VS = { vertex->GetBufferPointer(), vertex->GetBufferSize() };
		pso.PS = { pixel->GetBufferPointer(), pixel->GetBufferSize() };
		pso.SampleMask = UINT_MAX;
		pso.InputLayout = { layout, 3 };
		pso.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
		pso.NumRenderTargets = 1;
		pso.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
		pso.SampleDesc.Count = 1;
		ComPtr<ID3D12PipelineState> pipeline;
		return Device->CreateGraphicsPipelineState(&pso, IID_ID3D12PipelineState, &pipeline);
	}
};

}

TEST(StandInLegacyCompiler, CompilesShaderModel5ProfilesAndRefusesTheRest)
{
	EXPECT_TRUE(Compile(VertexSource, "vs_5_0"));
	EXPECT_TRUE(Compile(PixelSource, "ps_5_0"));
	std::string error;
	EXPECT_FALSE(Compile(PixelSource, "ps_6_0", &error));
	EXPECT_NE(error.find("vs_5_0, ps_5_0 and cs_5_0"), std::string::npos) << error;
	const D3D_SHADER_MACRO defines[] = { { "X", "1" }, { nullptr, nullptr } };
	EXPECT_FALSE(Compile(PixelSource, "ps_5_0", &error, defines));
	EXPECT_NE(error.find("no macros"), std::string::npos) << error;
	EXPECT_FALSE(Compile("float4 main( : SV_Target { return 0; }", "ps_5_0", &error));
	EXPECT_FALSE(error.empty());

	// The source is one that compiled above, so only the injected failure can explain the result.
	SI::InjectFailure("D3DCompile", E_OUTOFMEMORY);
	ComPtr<ID3DBlob> code;
	EXPECT_EQ(D3DCompile(PixelSource, strlen(PixelSource), nullptr, nullptr, nullptr, "main", "ps_5_0", 0, 0, &code, nullptr), E_OUTOFMEMORY);
	SI::ResetControl();
}

TEST(StandInModules, TheDeviceModuleServesTheRootSignatureSerializer)
{
	HMODULE module = GetModuleHandleA("d3d12.dll");
	ASSERT_NE(module, nullptr);
	EXPECT_EQ(GetProcAddress(module, "D3D12SerializeRootSignature"), reinterpret_cast<FARPROC>(&D3D12SerializeRootSignature));
	EXPECT_EQ(GetProcAddress(module, "D3D12Unknown"), nullptr);
	EXPECT_EQ(GetModuleHandleA("d3d11.dll"), nullptr);
	EXPECT_EQ(LoadLibraryA(".\\d3d12on7\\d3d12.dll"), nullptr);
}

// A static sampler holds its register for the stages it is visible to, and overlaps a sampler
// table at the same register like any range does.
TEST_F(GuiPipeline, StaticSamplersHoldTheirRegisterForTheirStages)
{
	EXPECT_EQ(Create(D3D12_SHADER_VISIBILITY_PIXEL), S_OK);
	EXPECT_EQ(Create(D3D12_SHADER_VISIBILITY_ALL), S_OK);
	// Serializing knows nothing of the shaders, so the gap shows only when the pipeline is created
	// with a pixel shader that samples s0.
	EXPECT_EQ(Create(D3D12_SHADER_VISIBILITY_VERTEX), E_INVALIDARG);
	Expect({ "the pixel shader reads s0 (space 0), which the root signature does not hold" });

	std::string error;
	// Both samplers now claim s0 for the pixel stage, so the serializer itself refuses and
	// supplies the text.
	EXPECT_EQ(Create(D3D12_SHADER_VISIBILITY_PIXEL, &error, true), E_INVALIDARG);
	EXPECT_NE(error.find("Shader register range of type SAMPLER (static sampler [0], visibility: PIXEL)"), std::string::npos) << error;
}

}
