// libFuzzer target for the Direct3D 12 shader cache: arbitrary bytes as a stage's cached SPIR-V
// and ".dxil" object, behind a side file that matches, through the cache check and, on a hit,
// reflection. Nothing may crash, hang or allocate without bound.
//
// Input: [split, u16] [SPIR-V bytes ... | object bytes ...]
//   split: how many of the remaining bytes are the SPIR-V file; the rest is the object file.

#include "Devices/DirectX12/D3D12ShaderObject.h"
#include "Renderer/ShaderCache.h"
#include "Renderer/ShaderReflection.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

using namespace Zelvane;

namespace {

constexpr uint32_t SourceHash = 0x1234abcd;

std::filesystem::path s_SpirvFile;

void EnterScratchFolder()
{
	if (!s_SpirvFile.empty())
		return;
	std::string folder = (std::filesystem::temp_directory_path() / "zelvane-dx12-fuzz-XXXXXX").string();
	if (!mkdtemp(folder.data()) || chdir(folder.c_str()) != 0)
		std::abort();
	static std::filesystem::path s_Folder;
	s_Folder = folder;
	std::atexit([] {
		std::error_code error;
		std::filesystem::remove_all(s_Folder, error);
	});
	ShaderCache::EnsureDirectory();
	s_SpirvFile = ShaderCache::GetDirectory() / "Fuzz.glsl.cached_dx12_v2.frag";
	ShaderCache::WriteHash(s_SpirvFile, SourceHash);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	EnterScratchFolder();
	if (size < 2)
		return 0;
	const size_t split = std::min<size_t>(size_t(data[0]) | size_t(data[1]) << 8, size - 2);
	const uint8_t* spirv = data + 2;
	const uint8_t* object = spirv + split;
	std::filesystem::path objectFile = s_SpirvFile;
	objectFile += ".dxil";
	ShaderCache::WriteFileBytes(s_SpirvFile, spirv, split);
	ShaderCache::WriteFileBytes(objectFile, object, size - 2 - split);

	std::vector<uint32_t> words;
	std::vector<uint8_t> dxil;
	if (ShaderCache::LoadDx12Stage(s_SpirvFile, SourceHash, words, dxil, IsWholeD3D12ShaderObject))
	{
		ShaderReflection reflection;
		ShaderStageResourceCounts counts;
		std::string error;
		ReflectShaderStage(reflection, ShaderStage::Fragment, words, true, counts, error);
	}
	return 0;
}
