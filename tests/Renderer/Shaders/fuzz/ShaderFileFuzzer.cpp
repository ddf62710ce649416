// libFuzzer target for what the OpenGL and Vulkan shaders read. ZELVANE_FUZZ_READER picks it:
//   cache   the input is a stage's cached SPIR-V behind a matching side file, through the cache
//           check and, on a hit, reflection;
//   source  the input is a shader file beside two include files (one naming the other): the
//           include walk and hash, the stage split, and each stage through the compiler with
//           its includer and, when it compiles, reflection.
// Nothing may crash, hang or allocate without bound; the scratch folder goes at exit.

#include "Renderer/ShaderCache.h"
#include "Renderer/ShaderCompiler.h"
#include "Renderer/ShaderReflection.h"
#include "Renderer/ShaderSource.h"
#include "OS/FileSystem.h"
#include "Files/VFS.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

using namespace Zelvane;

namespace {

constexpr uint32_t SourceHash = 0x1234abcd;
constexpr const char* ShaderPath = "Shaders/Fuzz.glsl";

bool s_Source = false;
std::filesystem::path s_Folder;
std::filesystem::path s_CacheFile;

void EnterScratchFolder()
{
	std::string folder = (std::filesystem::temp_directory_path() / "zelvane-shader-fuzz-XXXXXX").string();
	if (!mkdtemp(folder.data()) || chdir(folder.c_str()) != 0)
		std::abort();
	s_Folder = folder;
	std::atexit([] {
		std::error_code error;
		std::filesystem::remove_all(s_Folder, error);
	});
}

void Reflect(uint32_t stage, const std::vector<uint32_t>& words)
{
	ShaderReflection reflection;
	ShaderStageResourceCounts counts;
	std::string error;
	ReflectShaderStage(reflection, stage, words, true, counts, error);
}

void FuzzCache(const uint8_t* data, size_t size)
{
	ShaderCache::WriteFileBytes(s_CacheFile, data, size);
	std::vector<uint32_t> words;
	// A miss would build the stage; here it fails, so nothing is written over the input.
	if (ShaderCache::LoadOrBuildStage(s_CacheFile, SourceHash, words, [](std::vector<uint32_t>&) { return false; }))
		Reflect(ShaderStage::Fragment, words);
}

void FuzzSource(const uint8_t* data, size_t size)
{
	const std::string text(reinterpret_cast<const char*>(data), size);
	FileSystem::WriteReplacing(ShaderPath, text);
	std::string hashText = text;
	CollectShaderIncludes(text, ShaderSourceFolder(ShaderPath), hashText, 0);
	HashShaderSource(hashText);

	static const ShaderCompiler compiler = ShaderCompiler::ForVulkan();
	for (const auto& [key, stageText] : SplitShaderStages(text, ShaderStageKeys::Vulkan))
	{
		const uint32_t stage = ShaderStageFromKey(key, ShaderStageKeys::Vulkan);
		std::vector<uint32_t> words;
		std::string error;
		if (compiler.Compile(stageText, stage, ShaderPath, words, error))
			Reflect(stage, words);
	}
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	const char* reader = std::getenv("ZELVANE_FUZZ_READER");
	const std::string name = reader ? reader : "cache";
	if (name != "cache" && name != "source")
	{
		std::fprintf(stderr, "unknown ZELVANE_FUZZ_READER '%s'\n", name.c_str());
		std::abort();
	}
	s_Source = name == "source";
	EnterScratchFolder();
	VFS::Initialize();
	if (s_Source)
	{
		std::filesystem::create_directories("Shaders");
		FileSystem::WriteReplacing("Shaders/Common.glslh", "#include \"Lighting.glslh\"\nvec4 Tint(vec4 c) { return c * Light(); }\n");
		FileSystem::WriteReplacing("Shaders/Lighting.glslh", "float Light() { return 0.5; }\n");
	}
	else
	{
		ShaderCache::EnsureDirectory();
		s_CacheFile = ShaderCache::GetCachePath(ShaderPath, ".cached_vk.frag");
		ShaderCache::WriteHash(s_CacheFile, SourceHash);
	}
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (s_Source)
		FuzzSource(data, size);
	else
		FuzzCache(data, size);
	return 0;
}
