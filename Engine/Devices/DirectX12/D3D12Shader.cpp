/*
 * Builds a shader's DXIL and reflection entirely from the constructor. The source is split into
 * stages, and each stage goes from text to SPIR-V, from SPIR-V to HLSL and from HLSL to DXIL; a
 * cache hit supplies both SPIR-V and DXIL, leaving just the reflection to do. Stages run in
 * ascending key order, and the first failure ends the build with Compiled set to false. The DXC
 * objects are shared between shaders through two file-level pointers.
 */
#include "Devices/DirectX12/D3D12Shader.h"

#include "Core/Log.h"
#include "Devices/DirectX12/D3D12ShaderObject.h"
#include "D3D12StandIn/Dxc.h"
#include "Renderer/ShaderCache.h"
#include "Renderer/ShaderCompiler.h"
#include "Files/VFS.h"

#include <spirv_cross/spirv_hlsl.hpp>
#include <wrl/client.h>

#include <algorithm>
#include <filesystem>

namespace Zelvane {

namespace {
	using Microsoft::WRL::ComPtr;

	// Profile is the DXC target, Model is what SPIRV-Cross matches resource bindings against, and
	// Word appears in log text.
	struct StageInfo
	{
		const wchar_t* Profile;
		spv::ExecutionModel Model;
		const char* Word;
	};

	const StageInfo& InfoOf(uint32_t key)
	{
		// The row order must follow the values of D3D12ShaderStage, since the key is the index:
		// key 1 gives ps_6_0.
		static const StageInfo stages[] = {
			{ L"vs_6_0", spv::ExecutionModelVertex, "vertex" },
			{ L"ps_6_0", spv::ExecutionModelFragment, "pixel" },
			{ L"cs_6_0", spv::ExecutionModelGLCompute, "compute" },
		};
		// A key above 2 is clamped to the compute row, so the index stays inside the table; DxilOf
		// falls back to compute in the same way.
		return stages[std::min<uint32_t>(key, 2)];
	}

	// Made by the first shader that compiles HLSL, kept for the rest of the process.
	ComPtr<IDxcCompiler3> s_Compiler;
	ComPtr<IDxcUtils> s_Utils;
}

D3D12Shader::D3D12Shader(const std::string& filePath) : m_FilePath(filePath)
{
	m_Name = ShaderNameFromPath(m_FilePath);
	const std::string source = VFS::Get().ReadText(m_FilePath);
	std::string hashText = source;
	CollectShaderIncludes(source, ShaderSourceFolder(m_FilePath), hashText, 0);
	// The hash is taken after the include pass has had hashText, and it is what the cached stages
	// are later checked against.
	m_SourceHash = HashShaderSource(hashText);
	const ShaderStageMap sections = SplitShaderStages(source, ShaderStageKeys::DirectX12);
	const std::string displayName = m_FilePath.empty() ? m_Name : m_FilePath;
	// A pipeline built from a shader without stages would have nothing to run.
	if (sections.empty())
	{
		const std::string reason = source.empty() ? "the file is missing or empty" : "it has no '#type' section";
		ZV_CORE_ERROR("[Shader] {0} cannot be built: {1}", displayName, reason);
		ZV_CONSOLE_ERROR("[Shader] '{0}' cannot be built: {1}", displayName, reason);
		return;
	}
	// Pixel and compute stages share one cache name, so the second would overwrite the first.
	if (sections.contains(uint32_t(D3D12ShaderStage::Pixel)) && sections.contains(uint32_t(D3D12ShaderStage::Compute)))
	{
		ZV_CORE_ERROR("[Shader] {0} cannot be built: it has both a fragment and a compute section", displayName);
		ZV_CONSOLE_ERROR("[Shader] '{0}' cannot be built: it has both a fragment and a compute section", displayName);
		return;
	}
	BuildDxil(sections);
}

std::vector<uint8_t>& D3D12Shader::DxilOf(uint32_t stageKey)
{
	return stageKey == uint32_t(D3D12ShaderStage::Vertex) ? m_VertexDxil : stageKey == uint32_t(D3D12ShaderStage::Pixel) ? m_PixelDxil : m_ComputeDxil;
}

// Fills the DXIL and the reflection stage by stage. A failure returns at once, so stages finished
// before it keep their bytecode; Compiled becomes true only after the last stage has been
// reflected.
void D3D12Shader::BuildDxil(const ShaderStageMap& sections)
{
	const std::string displayName = m_FilePath.empty() ? m_Name : m_FilePath;
	// Reflect passes this same object for each stage, so it has to start empty.
	m_Reflection = {};
	if (!m_FilePath.empty())
	{
		// With an error code the call reports failure without throwing a filesystem error, so a
		// folder that cannot be made does not end the build here.
		std::error_code error;
		std::filesystem::create_directories(ShaderCache::GetDirectory(), error);
	}
	std::vector<uint32_t> keys;
	for (const auto& [key, text] : sections)
		keys.push_back(key);
	// Sorting makes the order independent of the map: vertex (0) is built and reflected before
	// pixel (1).
	std::sort(keys.begin(), keys.end());

	for (const uint32_t key : keys)
	{
		std::vector<uint32_t> words;
		std::vector<uint8_t>& dxil = DxilOf(key);
		const auto cacheFile = ShaderCache::GetDx12CachePath(m_FilePath, key);
		// A shader without a file path skips the cache for reading and writing alike. The last
		// argument is the check for the loaded DXIL bytes.
		const bool cached = !m_FilePath.empty() && ShaderCache::LoadDx12Stage(cacheFile, m_SourceHash, words, dxil, IsWholeD3D12ShaderObject);
		if (!cached)
		{
			ZV_CORE_INFO("[Shader] Compiling {0} ({1}, dx12)", displayName, InfoOf(key).Word);
			if (!BuildSpirv(key, sections.at(key), displayName, words))
			{
				Compiled = false;
				return;
			}
			if (!CompileHlsl(TranslateToHlsl(words, key), InfoOf(key).Profile, displayName, dxil))
			{
				Compiled = false;
				return;
			}
			// Written only once both compile steps have succeeded, so a failed stage stores
			// nothing.
			if (!m_FilePath.empty())
				ShaderCache::WriteDx12Stage(cacheFile, m_SourceHash, words, dxil);
		}
		// Runs for cached stages too, because the reflection is rebuilt from SPIR-V each time;
		// this is why the cache keeps the words beside the DXIL.
		if (!Reflect(key, words, displayName))
		{
			Compiled = false;
			return;
		}
	}
	Compiled = true;
}

bool D3D12Shader::BuildSpirv(uint32_t stageKey, const std::string& text, const std::string& displayName, std::vector<uint32_t>& words)
{
	// The define lets shader text branch for this back end, even though the SPIR-V is made with
	// the Vulkan settings.
	const ShaderCompiler compiler = ShaderCompiler::ForVulkan({ { "ZELVANE_DX12", "1" } });
	const uint32_t stage = ShaderStageFromKey(stageKey, ShaderStageKeys::DirectX12);
	std::string error;
	if (compiler.Compile(text, stage, displayName, words, error))
		return true;
	LogShaderCompileFailure(displayName, stage, error);
	return false;
}

// Gives each resource the HLSL register of its SPIR-V binding, in space 0. Binding 3 becomes b3
// for a uniform buffer, t3 and s3 for a sampled image, and u3 for a storage buffer. The descriptor
// set only helps to find the resource and is then dropped, so two resources of one kind need
// different bindings even when their sets differ.
std::string D3D12Shader::TranslateToHlsl(const std::vector<uint32_t>& words, uint32_t stageKey)
{
	try
	{
		spirv_cross::CompilerHLSL compiler(words);
		spirv_cross::CompilerHLSL::Options options;
		// 60 means shader model 6.0 and has to agree with the _6_0 profiles in the stage table.
		options.shader_model = 60;
		compiler.set_hlsl_options(options);
		const spv::ExecutionModel model = InfoOf(stageKey).Model;
		const spirv_cross::ShaderResources resources = compiler.get_shader_resources();
		auto bind = [&](const spirv_cross::Resource& resource, bool cbv, bool srvAndSampler, bool uav) {
			spirv_cross::HLSLResourceBinding binding;
			binding.stage = model;
			binding.desc_set = compiler.get_decoration(resource.id, spv::DecorationDescriptorSet);
			binding.binding = compiler.get_decoration(resource.id, spv::DecorationBinding);
			const uint32_t reg = binding.binding;
			if (cbv)
				binding.cbv = { 0, reg };
			// HLSL has no combined image sampler, so one SPIR-V resource becomes a texture and a
			// sampler, both under the same number.
			if (srvAndSampler)
				binding.srv = { 0, reg }, binding.sampler = { 0, reg };
			if (uav)
				binding.uav = { 0, reg };
			compiler.add_hlsl_resource_binding(binding);
		};
		for (const auto& resource : resources.uniform_buffers)
			bind(resource, true, false, false);
		for (const auto& resource : resources.sampled_images)
			bind(resource, false, true, false);
		for (const auto& resource : resources.storage_buffers)
			bind(resource, false, false, true);
		// The bindings must be registered before this call, which assigns the registers while it
		// writes the HLSL.
		return compiler.compile();
	}
	catch (const spirv_cross::CompilerError& error)
	{
		// Callers see the failure as an empty string; the exception does not leave this method.
		ZV_CORE_ERROR("[Shader] SPIR-V to HLSL failed: {0}", error.what());
		return {};
	}
}

bool D3D12Shader::CompileHlsl(const std::string& hlsl, const wchar_t* profile, const std::string& displayName, std::vector<uint8_t>& dxil)
{
	// The two objects are kept as a pair. If either cannot be created both are reset, so the next
	// compile tries again from the start.
	if (!s_Compiler || !s_Utils)
	{
		s_Compiler.Reset();
		s_Utils.Reset();
		if (FAILED(DxcCreateInstance(CLSID_DxcCompiler, __uuidof(IDxcCompiler3), &s_Compiler)) ||
			FAILED(DxcCreateInstance(CLSID_DxcUtils, __uuidof(IDxcUtils), &s_Utils)))
		{
			s_Compiler.Reset();
			s_Utils.Reset();
			ZV_CORE_ERROR("[Shader] DXC unavailable (dxcompiler.dll)");
			return false;
		}
	}
	const DxcBuffer source{ hlsl.data(), hlsl.size(), DXC_CP_UTF8 };
	// The count of 7 passed to Compile is the length of this array and must change with it.
	LPCWSTR arguments[] = { L"-E", L"main", L"-T", profile, L"-HV", L"2021", L"-O3" };
	ComPtr<IDxcResult> result;
	if (FAILED(s_Compiler->Compile(&source, arguments, 7, nullptr, __uuidof(IDxcResult), &result)) || !result)
	{
		ZV_CORE_ERROR("[Shader] DXC Compile() call failed for {0}", displayName);
		return false;
	}
	// A successful Compile call only means that the compiler ran; errors in the HLSL show up in
	// this status. It starts as E_FAIL so that an unwritten status counts as failure.
	HRESULT status = E_FAIL;
	result->GetStatus(&status);
	if (SUCCEEDED(status))
	{
		ComPtr<IDxcBlob> object;
		result->GetOutput(DXC_OUT_OBJECT, __uuidof(IDxcBlob), &object, nullptr);
		if (object && object->GetBufferSize() > 0)
		{
			// The bytes are copied because the blob's memory goes away with the ComPtr at the end
			// of this scope.
			const auto* bytes = static_cast<const uint8_t*>(object->GetBufferPointer());
			dxil.assign(bytes, bytes + object->GetBufferSize());
			return true;
		}
		ZV_CORE_ERROR("[Shader] DXC produced no object for {0}", displayName);
		return false;
	}
	ComPtr<IDxcBlobUtf8> errors;
	result->GetOutput(DXC_OUT_ERRORS, __uuidof(IDxcBlobUtf8), &errors, nullptr);
	std::string text = errors && errors->GetStringLength() > 0 ? std::string(errors->GetStringPointer(), errors->GetStringLength()) : std::string();
	if (text.empty())
		text = "unknown DXC error";
	ZV_CORE_ERROR("[Shader] DXC failed for {0}:\n{1}", displayName, text);
	ZV_CONSOLE_ERROR("[Shader] '{0}' failed HLSL->DXIL:\n{1}", displayName, text);
	return false;
}

// Adds one stage to the shared reflection. The counts start fresh for each stage and are not kept.
bool D3D12Shader::Reflect(uint32_t stageKey, const std::vector<uint32_t>& words, const std::string& displayName)
{
	const uint32_t stage = ShaderStageFromKey(stageKey, ShaderStageKeys::DirectX12);
	ShaderStageResourceCounts counts;
	std::string error;
	if (ReflectShaderStage(m_Reflection, stage, words, true, counts, error))
		return true;
	LogShaderCompileFailure(displayName, stage, "reflection failed: " + error);
	return false;
}

}
