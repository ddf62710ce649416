#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Zelvane {

// The compiled-stage cache in "Assets/Cache/Shader", relative to the working directory.
// Each SPIR-V file has a ".hash" side file with the source hash it was built from, and a ".sum"
// file with the sum of the words last found whole in it.
class ShaderCache
{
public:
	enum class Variant
	{
		OpenGL, // "cache.version", purges every ".cached_" file
		Vulkan, // "cache.vk.version", purges the ".cached_vk" files
	};

	static std::filesystem::path GetDirectory();
	static void EnsureDirectory();
	// Once per process and variant: a version file that does not read "v2" purges the cache.
	static void CheckVersion(Variant variant);

	// The folder joined with the file name of filePath (with its extension) and suffix.
	static std::filesystem::path GetCachePath(std::string_view filePath, std::string_view suffix);
	static std::filesystem::path GetDx12CachePath(std::string_view filePath, uint32_t stageKey);

	static bool ReadHash(const std::filesystem::path& cacheFile, uint32_t sourceHash);
	// The writes replace their files as a whole; false (logged) when that failed.
	static bool WriteHash(const std::filesystem::path& cacheFile, uint32_t sourceHash);
	static bool ReadFileBytes(const std::filesystem::path& path, std::vector<uint8_t>& outBytes);
	static bool WriteFileBytes(const std::filesystem::path& path, const void* bytes, size_t length);

	// One stage of the OpenGL and Vulkan forms: the cached words when the side file matches and
	// they match their sum file or pass the SPIR-V validator, else build() and write the result.
	// False when build() failed (nothing is written then).
	static bool LoadOrBuildStage(const std::filesystem::path& cacheFile, uint32_t sourceHash,
		std::vector<uint32_t>& outWords, const std::function<bool(std::vector<uint32_t>&)>& build);
	// One stage of the Direct3D 12 form: the SPIR-V file, the object file beside it (".dxil") and
	// the side file. A hit needs a matching side file, SPIR-V that matches its sum file or passes
	// the validator, and an object that objectIsWhole accepts; anything else is a miss, and nothing
	// is deleted. The side file is written only once both files were.
	static bool LoadDx12Stage(const std::filesystem::path& spirvFile, uint32_t sourceHash, std::vector<uint32_t>& outWords,
		std::vector<uint8_t>& outObject, const std::function<bool(const std::vector<uint8_t>&)>& objectIsWhole);
	static void WriteDx12Stage(const std::filesystem::path& spirvFile, uint32_t sourceHash, const std::vector<uint32_t>& words,
		const std::vector<uint8_t>& object);
	// Deletes a stage's cache file and its side file, for words the driver refused.
	static void RemoveStage(const std::filesystem::path& cacheFile);
};

}
