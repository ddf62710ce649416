#pragma once

// Test control of the stand-in Direct3D 12 device: failures to inject, the adapters it offers, a
// held GPU thread, and what it saw (messages, draws, pipeline and root-signature descriptions).
// Everything here acts on the device created last that is still alive.
#include "D3D12StandIn/D3D12.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Zelvane::D3D12StandIn {

// Calls are named "Interface::Method" ("ID3D12Device::CreateCommittedResource",
// "IDXGISwapChain1::Present", "D3D12CreateDevice"). The next `count` calls return result.
void InjectFailure(const std::string& call, HRESULT result, uint32_t count = 1);
void ClearInjectedFailures();

struct AdapterInfo
{
	std::string Name;
	bool Software = false;
	bool FeatureLevel12 = true;
};
// The adapters the factory enumerates, in order; by default one hardware adapter.
void SetAdapters(std::vector<AdapterInfo> adapters);
void SetTearingSupported(bool supported);
void SetCompilerAvailable(bool available); // false: DxcCreateInstance fails
void ResetControl();                       // adapters, tearing, compiler and failures back to defaults

// The GPU thread finishes the work it is running and starts nothing more until released.
void HoldGpu();
void ReleaseGpu();
// Waits until every submitted list has run (not while held).
void WaitGpuIdle();

// Every message the device posted since the last TakeMessages, whether or not the engine read and
// cleared its info queue.
std::vector<std::string> TakeMessages();

struct DescriptorRecord
{
	enum class Kind { Empty, ConstantBuffer, ShaderResource, UnorderedAccess, Sampler, Released };
	Kind Type = Kind::Empty;
	std::string Resource; // the resource's name, "" for a null view
	bool Null = false;
	DXGI_FORMAT Format = DXGI_FORMAT_UNKNOWN;
	D3D12_FILTER Filter = D3D12_FILTER_MIN_MAG_MIP_POINT;
};

struct RootArgumentRecord
{
	D3D12_ROOT_PARAMETER_TYPE Type = D3D12_ROOT_PARAMETER_TYPE_CBV;
	uint64_t Address = 0;                 // root descriptors
	std::vector<uint8_t> Data;            // root constant-buffer bytes when data capture is on
	std::vector<DescriptorRecord> Table;  // descriptor tables, in register order of their ranges
	std::vector<uint32_t> Constants;
};

struct DrawRecord
{
	enum class Kind { Draw, DrawIndexed, Dispatch };
	Kind Type = Kind::Draw;
	std::string Pipeline;
	std::vector<DXGI_FORMAT> TargetFormats;
	std::vector<std::string> Targets;
	std::string DepthTarget;
	uint32_t Count = 0; // vertices or indices per instance, or thread groups in x
	uint32_t IndirectStride = 0; // byte stride of the signature of an ExecuteIndirect command, else 0
	uint32_t InstanceCount = 0;
	uint32_t Start = 0;
	int32_t BaseVertex = 0;
	D3D_PRIMITIVE_TOPOLOGY Topology = D3D_PRIMITIVE_TOPOLOGY_UNDEFINED;
	D3D12_VIEWPORT Viewport{}; // the first viewport and scissor rectangle of a draw
	D3D12_RECT Scissor{};
	std::vector<RootArgumentRecord> RootArguments;
	std::vector<std::vector<uint8_t>> VertexData; // bound vertex buffers when data capture is on
	std::vector<uint8_t> IndexData;
};
// Draws and dispatches in the order the GPU thread ran them. Once DrawLogCapacity records wait,
// the older half is dropped, so a long run on the stand-in (the player) does not grow without end.
constexpr size_t DrawLogCapacity = 65536;
std::vector<DrawRecord> TakeDrawLog();
void SetDrawLogEnabled(bool enabled);   // default on
void SetCaptureDrawData(bool enabled);  // default off: root constant-buffer and vertex bytes
// Off, a draw or dispatch is only counted: not checked, not logged, not run by the GPU thread, so
// that the time a caller takes to record is not lost in the stand-in's own. Default on.
void SetDrawChecks(bool enabled);
uint64_t UncheckedDrawCount(); // draws and dispatches taken while checks were off

struct InputElementRecord
{
	std::string SemanticName;
	UINT SemanticIndex = 0;
	DXGI_FORMAT Format = DXGI_FORMAT_UNKNOWN;
	UINT InputSlot = 0;
	UINT AlignedByteOffset = 0;
};
struct PipelineRecord
{
	std::string Name;
	bool Compute = false;
	std::vector<InputElementRecord> InputLayout;
	D3D12_BLEND_DESC Blend{};
	D3D12_RASTERIZER_DESC Rasterizer{};
	D3D12_DEPTH_STENCIL_DESC DepthStencil{};
	D3D12_PRIMITIVE_TOPOLOGY_TYPE TopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_UNDEFINED;
	std::vector<DXGI_FORMAT> TargetFormats;
	DXGI_FORMAT DepthFormat = DXGI_FORMAT_UNKNOWN;
	UINT SampleCount = 0;
};
// Pipeline states created since the last call, with their descriptions.
std::vector<PipelineRecord> TakePipelineRecords();

struct RangeRecord
{
	D3D12_DESCRIPTOR_RANGE_TYPE Type;
	UINT Count, BaseRegister, Space, Offset;
};
struct RootParameterRecord
{
	D3D12_ROOT_PARAMETER_TYPE Type;
	D3D12_SHADER_VISIBILITY Visibility;
	UINT Register = 0, Space = 0, Num32BitValues = 0;
	std::vector<RangeRecord> Ranges;
};
struct StaticSamplerRecord
{
	UINT Register = 0, Space = 0;
	D3D12_SHADER_VISIBILITY Visibility = D3D12_SHADER_VISIBILITY_ALL;
};
struct RootSignatureRecord
{
	std::vector<RootParameterRecord> Parameters;
	UINT StaticSamplers = 0;
	std::vector<StaticSamplerRecord> StaticSamplerRegisters;
	D3D12_ROOT_SIGNATURE_FLAGS Flags = D3D12_ROOT_SIGNATURE_FLAG_NONE;
};
// The description a root signature was created from; empty for anything else.
RootSignatureRecord DescribeRootSignature(ID3D12RootSignature* signature);

// How many compiler objects DxcCreateInstance made in this process.
uint64_t CompilerCreations();

// Live-object, present and command-signature figures of the current device.
uint64_t LiveResourceCount();
uint64_t PresentCount();
uint64_t CommandSignatureCreations();
uint64_t LiveCommandSignatures();

} // namespace Zelvane::D3D12StandIn
