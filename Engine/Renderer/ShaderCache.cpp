#include "Renderer/ShaderCache.h"

#include "Core/Log.h"
#include "OS/FileSystem.h"
#include "Renderer/ShaderSource.h"

#include <spirv-tools/libspirv.hpp>

#include <cstring>
#include <fstream>
#include <string>

namespace Zelvane {

namespace fs = std::filesystem;

namespace {
	constexpr char CacheVersion[] = "v2";
	constexpr uint32_t SpirvMagic = 0x07230203;

	bool s_OpenGLVersionChecked = false;
	bool s_VulkanVersionChecked = false;

	constexpr char HashSuffix[] = ".hash";
	// The sum file beside a cache file holds the sum of the words last found whole there (compiled
	// here or passed by the validator), so that unchanged words skip the validator at every start.
	constexpr char SumSuffix[] = ".sum";

	fs::path SideFilePath(const fs::path& cacheFile, const char* suffix)
	{
		fs::path sideFile = cacheFile;
		sideFile += suffix;
		return sideFile;
	}

	// True when the file holds the unsigned decimal number (leading white space skipped).
	bool HoldsNumber(const fs::path& file, uint32_t number)
	{
		std::ifstream in(file);
		uint32_t stored = 0;
		return in >> stored && stored == number;
	}

	bool WriteNumber(const fs::path& file, uint32_t number)
	{
		return FileSystem::WriteReplacing(file, std::to_string(number));
	}

	uint32_t SumOf(const std::vector<uint32_t>& words)
	{
		return HashShaderSource(std::string_view(reinterpret_cast<const char*>(words.data()), words.size() * sizeof(uint32_t)));
	}

	// After new words were written: they are whole.
	void WriteSum(const fs::path& cacheFile, const std::vector<uint32_t>& words)
	{
		WriteNumber(SideFilePath(cacheFile, SumSuffix), SumOf(words));
	}

	// Damaged words crash drivers and make reflection throw, so a module must pass the validator
	// before anyone sees it. The universal rules cover both the OpenGL and the Vulkan forms.
	bool IsValidSpirv(const std::vector<uint32_t>& words)
	{
		spvtools::SpirvTools tools(SPV_ENV_UNIVERSAL_1_5);
		tools.SetMessageConsumer([](spv_message_level_t, const char*, const spv_position_t&, const char*) {});
		return tools.Validate(words.data(), words.size());
	}

	// A file cut short, overwritten or otherwise damaged is a miss, so it is rebuilt instead of
	// being handed to the driver as SPIR-V.
	bool ReadSpirvFile(const fs::path& path, std::vector<uint32_t>& outWords)
	{
		std::vector<uint8_t> bytes;
		if (!ShaderCache::ReadFileBytes(path, bytes) || bytes.size() % 4 != 0)
			return false;
		outWords.resize(bytes.size() / 4);
		std::memcpy(outWords.data(), bytes.data(), bytes.size());
		if (outWords[0] != SpirvMagic)
			return false;
		const fs::path sumFile = SideFilePath(path, SumSuffix);
		const uint32_t sum = SumOf(outWords);
		if (HoldsNumber(sumFile, sum))
			return true;
		if (IsValidSpirv(outWords))
		{
			// A cache in a folder the player cannot write keeps no sums: its stages are validated
			// at every start instead of logging a failed write for each.
			if (FileSystem::CanReplaceIn(path.parent_path()))
				WriteNumber(sumFile, sum);
			return true;
		}
		ZV_CORE_WARN("[Shader] The cache file {0} is damaged; compiling its stage from source", path.string());
		return false;
	}
}

fs::path ShaderCache::GetDirectory()
{
	return "Assets/Cache/Shader";
}

void ShaderCache::EnsureDirectory()
{
	std::error_code error;
	if (fs::exists(GetDirectory(), error))
		return;
	fs::create_directories(GetDirectory(), error);
	if (error)
		ZV_CORE_WARN("[Shader] Cannot create the shader cache folder {0}: {1}", GetDirectory().string(), error.message());
}

void ShaderCache::CheckVersion(Variant variant)
{
	bool& checked = variant == Variant::OpenGL ? s_OpenGLVersionChecked : s_VulkanVersionChecked;
	if (checked)
		return;
	checked = true;

	const fs::path versionFile = GetDirectory() / (variant == Variant::OpenGL ? "cache.version" : "cache.vk.version");
	const std::string marker = variant == Variant::OpenGL ? ".cached_" : ".cached_vk";

	std::string firstLine;
	{
		std::ifstream in(versionFile, std::ios::binary);
		std::getline(in, firstLine);
	}
	if (firstLine == CacheVersion)
		return;

	std::error_code error;
	if (fs::exists(GetDirectory(), error))
	{
		for (fs::directory_iterator it(GetDirectory(), error), end; !error && it != end; it.increment(error))
		{
			if (it->path().filename().string().find(marker) != std::string::npos)
			{
				std::error_code removeError;
				fs::remove(it->path(), removeError);
			}
		}
	}

	FileSystem::WriteReplacing(versionFile, CacheVersion);
}

fs::path ShaderCache::GetCachePath(std::string_view filePath, std::string_view suffix)
{
	std::string fileName(ShaderFileName(filePath));
	fileName += suffix;
	return GetDirectory() / fileName;
}

bool ShaderCache::LoadDx12Stage(const fs::path& spirvFile, uint32_t sourceHash, std::vector<uint32_t>& outWords,
	std::vector<uint8_t>& outObject, const std::function<bool(const std::vector<uint8_t>&)>& objectIsWhole)
{
	fs::path objectFile = spirvFile;
	objectFile += ".dxil";
	if (!ReadHash(spirvFile, sourceHash) || !ReadSpirvFile(spirvFile, outWords))
		return false;
	if (ReadFileBytes(objectFile, outObject) && !outObject.empty() && outObject.size() % 4 == 0 && objectIsWhole(outObject))
		return true;
	ZV_CORE_WARN("[Shader] The cache file {0} is damaged; compiling its stage from source", objectFile.string());
	outWords.clear();
	outObject.clear();
	return false;
}

void ShaderCache::WriteDx12Stage(const fs::path& spirvFile, uint32_t sourceHash, const std::vector<uint32_t>& words, const std::vector<uint8_t>& object)
{
	fs::path objectFile = spirvFile;
	objectFile += ".dxil";
	// Stale files are not deleted in this form: a side file written over the old pair when a
	// new file could not be written would let the old stage pass for the new one.
	if (!WriteFileBytes(spirvFile, words.data(), words.size() * sizeof(uint32_t)))
		return;
	WriteSum(spirvFile, words);
	if (WriteFileBytes(objectFile, object.data(), object.size()))
		WriteHash(spirvFile, sourceHash);
}

fs::path ShaderCache::GetDx12CachePath(std::string_view filePath, uint32_t stageKey)
{
	return GetCachePath(filePath, stageKey == 0 ? ".cached_dx12_v2.vert" : ".cached_dx12_v2.frag");
}

bool ShaderCache::ReadHash(const fs::path& cacheFile, uint32_t sourceHash)
{
	return HoldsNumber(SideFilePath(cacheFile, HashSuffix), sourceHash);
}

bool ShaderCache::WriteHash(const fs::path& cacheFile, uint32_t sourceHash)
{
	return WriteNumber(SideFilePath(cacheFile, HashSuffix), sourceHash);
}

bool ShaderCache::ReadFileBytes(const fs::path& path, std::vector<uint8_t>& outBytes)
{
	std::ifstream in(path, std::ios::binary | std::ios::ate);
	if (!in)
		return false;
	const std::streamoff length = in.tellg();
	if (length <= 0)
		return false;
	outBytes.resize(static_cast<size_t>(length));
	in.seekg(0);
	return static_cast<bool>(in.read(reinterpret_cast<char*>(outBytes.data()), length));
}

bool ShaderCache::WriteFileBytes(const fs::path& path, const void* bytes, size_t length)
{
	return FileSystem::WriteReplacing(path, std::string_view(static_cast<const char*>(bytes), length));
}

bool ShaderCache::LoadOrBuildStage(const fs::path& cacheFile, uint32_t sourceHash,
	std::vector<uint32_t>& outWords, const std::function<bool(std::vector<uint32_t>&)>& build)
{
	std::error_code error;
	if (fs::exists(cacheFile, error) && !ReadHash(cacheFile, sourceHash))
	{
		fs::remove(cacheFile, error);
		if (error)
			ZV_CORE_WARN("[Shader] Cannot delete the stale cache file {0}: {1}", cacheFile.string(), error.message());
	}

	if (ReadSpirvFile(cacheFile, outWords))
		return true;

	outWords.clear();
	if (!build(outWords))
		return false;
	if (WriteFileBytes(cacheFile, outWords.data(), outWords.size() * sizeof(uint32_t)))
		WriteSum(cacheFile, outWords);
	WriteHash(cacheFile, sourceHash);
	return true;
}

void ShaderCache::RemoveStage(const fs::path& cacheFile)
{
	std::error_code error;
	fs::remove(cacheFile, error);
	fs::remove(SideFilePath(cacheFile, HashSuffix), error);
	fs::remove(SideFilePath(cacheFile, SumSuffix), error);
}

}
