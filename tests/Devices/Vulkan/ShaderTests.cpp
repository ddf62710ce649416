/*
 * Checks how GLSL files become Vulkan shader modules and how the compiled stages are kept on disk
 * for the next load. The tests create a shader, then inspect its modules, its reflection, the
 * cache files and the log. Counting the "Compiling" lines is how they tell a cache hit from a
 * fresh compile, so each LogCapture has to exist before the creation it observes.
 */
#include "support/VulkanTestSupport.h"

#include "Devices/Vulkan/VulkanShader.h"
#include "Renderer/ShaderCache.h"
#include "support/LogCapture.h"

#include <filesystem>
#include <fstream>

namespace Zelvane::Testing {

namespace {
	namespace fs = std::filesystem;

	// The vertex stage is valid and declares a uniform block; only the fragment stage fails, on an
	// undeclared name. That leaves a module and reflection data from the first stage to look at.
	const char* const BrokenFragmentShader = R"(
#type vertex
#version 450
layout(std140, binding = 0) uniform Camera { mat4 ViewProjection; } u_Camera;
void main() { gl_Position = u_Camera.ViewProjection * vec4(0.0); }
#type fragment
#version 450
layout(location = 0) out vec4 o_Colour;
void main() { o_Colour = undefined_name; }
)";

	class VulkanShaderTest : public VulkanTest
	{
	protected:
		static const VulkanShader& AsVulkan(const Ref<Shader>& shader) { return *shader.As<VulkanShader>(); }
		// Tied to Solid.glsl; the suffix picks the stage, as in ".cached_vk.vert".
		static fs::path CacheFile(const char* suffix) { return ShaderCache::GetCachePath("Shaders/Solid.glsl", suffix); }
	};
}

TEST_F(VulkanShaderTest, StagesGetModulesInOrderAndGoToTheCache)
{
	// The counts of one below need a cache without this shader, since a stage found there logs no
	// compile line.
	LogCapture log(Log::GetCoreLogger());
	const Ref<Shader> shader = WriteAndCreateShader("Solid.glsl", SolidColourShader);
	ASSERT_TRUE(shader->Compiled);
	EXPECT_EQ(shader->GetName(), "Solid");
	const auto& modules = AsVulkan(shader).GetStageModules();
	ASSERT_EQ(modules.size(), 2u);
	EXPECT_EQ(modules[0].Stage, VK_SHADER_STAGE_VERTEX_BIT);
	EXPECT_EQ(modules[1].Stage, VK_SHADER_STAGE_FRAGMENT_BIT);
	EXPECT_NE(modules[0].Module, VK_NULL_HANDLE);
	EXPECT_EQ(log.Count("[Shader] Compiling Shaders/Solid.glsl (vertex, vulkan)"), 1u);
	EXPECT_EQ(log.Count("[Shader] Compiling Shaders/Solid.glsl (fragment, vulkan)"), 1u);
	for (const char* suffix : { ".cached_vk.vert", ".cached_vk.frag" })
	{
		EXPECT_TRUE(fs::exists(CacheFile(suffix))) << suffix;
		// The += operator appends to the file name without a separator, giving a name that ends in
		// ".cached_vk.vert.hash" beside the stage's own file.
		EXPECT_TRUE(fs::exists(fs::path(CacheFile(suffix)) += ".hash")) << suffix;
	}

	// A fresh capture counts only what the second creation logs; the first one already holds the
	// two compile lines.
	LogCapture second(Log::GetCoreLogger());
	const Ref<Shader> cached = Shader::Create("Shaders/Solid.glsl");
	EXPECT_TRUE(cached->Compiled);
	EXPECT_EQ(AsVulkan(cached).GetStageModules().size(), 2u);
	EXPECT_EQ(second.Count("[Shader] Compiling"), 0u) << "every stage comes from the cache";
	// Reflection has to be available after a cached load too, although nothing was compiled.
	EXPECT_EQ(cached->GetReflection().UniformBuffers.size(), 1u);
}

// A file cut short at a word boundary and one with words overwritten both keep the magic number
// and a matching side file; neither may reach the driver.
TEST_F(VulkanShaderTest, DamagedCacheFilesAreCompiledAnew)
{
	// Called only to fill the cache; the shader itself is dropped.
	WriteAndCreateShader("Solid.glsl", SolidColourShader);
	const fs::path vertex = CacheFile(".cached_vk.vert"), fragment = CacheFile(".cached_vk.frag");
	// Dividing by 8 before multiplying by 4 keeps about half the file and a multiple of the 4-byte
	// SPIR-V word: 1004 bytes become 125 * 4 = 500.
	fs::resize_file(vertex, fs::file_size(vertex) / 8 * 4);
	{
		// Opening for both input and output keeps the existing contents, where output alone would
		// truncate the file. The enclosing block closes the stream, so the bytes are on disk
		// before the shader is loaded.
		std::fstream file(fragment, std::ios::in | std::ios::out | std::ios::binary);
		// The SPIR-V header is five words, 20 bytes, so the damage starts right behind it and
		// covers twelve words.
		file.seekp(20);
		const std::string garbage(48, '\xFF');
		file.write(garbage.data(), std::streamsize(garbage.size()));
	}

	LogCapture log(Log::GetCoreLogger());
	const Ref<Shader> shader = Shader::Create("Shaders/Solid.glsl");
	EXPECT_TRUE(shader->Compiled);
	EXPECT_EQ(AsVulkan(shader).GetStageModules().size(), 2u);
	EXPECT_EQ(log.Count("is damaged; compiling its stage from source"), 2u);
	EXPECT_EQ(log.Count("[Shader] Compiling"), 2u);

	LogCapture again(Log::GetCoreLogger());
	EXPECT_TRUE(Shader::Create("Shaders/Solid.glsl")->Compiled);
	EXPECT_EQ(again.Count("[Shader] Compiling"), 0u) << "the mended files serve the next run";
}

TEST_F(VulkanShaderTest, MissingFileIsNotCompiled)
{
	LogCapture log;
	const Ref<Shader> shader = Shader::Create("Shaders/Nowhere.glsl");
	// Creation returns an object even on failure; callers have to look at Compiled.
	ASSERT_NE(shader, nullptr);
	EXPECT_FALSE(shader->Compiled);
	EXPECT_TRUE(AsVulkan(shader).GetStageModules().empty());
	EXPECT_TRUE(log.Contains("[Shader] Shaders/Nowhere.glsl cannot be built: the file is missing or empty"));
	EXPECT_TRUE(log.Contains("[Shader] 'Shaders/Nowhere.glsl' cannot be built: the file is missing or empty"));
}

TEST_F(VulkanShaderTest, FailureInTheSecondStageKeepsTheFirst)
{
	// Two loggers are watched because the core log and the console each get their own message
	// about the failure.
	LogCapture core(Log::GetCoreLogger());
	LogCapture console(Log::GetConsoleLogger());
	const Ref<Shader> shader = WriteAndCreateShader("Broken.glsl", BrokenFragmentShader);
	EXPECT_FALSE(shader->Compiled);
	const auto& modules = AsVulkan(shader).GetStageModules();
	ASSERT_EQ(modules.size(), 1u);
	EXPECT_EQ(modules[0].Stage, VK_SHADER_STAGE_VERTEX_BIT);
	ASSERT_EQ(shader->GetReflection().UniformBuffers.size(), 1u);
	EXPECT_EQ(shader->GetReflection().UniformBuffers[0].Stages, ShaderStage::Vertex);
	EXPECT_EQ(core.CountStartingWith("[Shader] Shaders/Broken.glsl compile failed:"), 1u);
	EXPECT_EQ(console.CountStartingWith("[Shader] 'Shaders/Broken.glsl' (fragment) failed to compile:"), 1u);
	// A failed stage leaves no cache file, so a later load cannot mistake it for a finished one.
	EXPECT_FALSE(fs::exists(ShaderCache::GetCachePath("Shaders/Broken.glsl", ".cached_vk.frag")));
}

}
