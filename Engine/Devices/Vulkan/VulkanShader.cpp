/*
 * Turns a shader file into one Vulkan module per stage, with one reflection gathered over its
 * stages. The constructor reads and hashes the source, splits it into stage sections and passes
 * them to BuildSpirv, which gets the SPIR-V of each stage from the cache or the compiler. AddStage
 * then reflects the words and creates the module. Pipelines read the modules, the reflection and
 * the Compiled flag, and must hold the shader while they are being built.
 */
#include "Devices/Vulkan/VulkanShader.h"

#include "Core/Log.h"
#include "Devices/Vulkan/VulkanContext.h"
#include "Renderer/ShaderCache.h"
#include "Renderer/ShaderCompiler.h"
#include "Files/VFS.h"

#include <algorithm>

namespace Zelvane {

namespace {
	// Gives each stage its own cache file next to the same shader path, so that stages do not
	// overwrite one another.
	const char* CacheSuffix(uint32_t vkStage)
	{
		switch (vkStage)
		{
			case VK_SHADER_STAGE_FRAGMENT_BIT: return ".cached_vk.frag";
			case VK_SHADER_STAGE_COMPUTE_BIT: return ".cached_vk.comp";
			default: return ".cached_vk.vert";
		}
	}
}

VulkanShader::VulkanShader(const std::string& filePath) : m_FilePath(filePath)
{
	m_Name = ShaderNameFromPath(m_FilePath);
	const std::string source = VFS::Get().ReadText(m_FilePath);
	// The hash starts from the source and takes in what the include collection does to this text,
	// since it decides whether a cached stage still fits.
	std::string hashText = source;
	CollectShaderIncludes(source, ShaderSourceFolder(m_FilePath), hashText, 0);
	m_SourceHash = HashShaderSource(hashText);

	ShaderCache::EnsureDirectory();
	// Has to run before BuildSpirv reads any cached stage.
	ShaderCache::CheckVersion(ShaderCache::Variant::Vulkan);

	const ShaderStageMap sections = SplitShaderStages(source, ShaderStageKeys::Vulkan);
	if (sections.empty())
	{
		// A pipeline built from a shader without stages would have nothing to run.
		const std::string reason = source.empty() ? "the file is missing or empty" : "it has no '#type' section";
		ZV_CORE_ERROR("[Shader] {0} cannot be built: {1}", m_FilePath.empty() ? m_Name : m_FilePath, reason);
		ZV_CONSOLE_ERROR("[Shader] '{0}' cannot be built: {1}", m_FilePath.empty() ? m_Name : m_FilePath, reason);
		return;
	}
	BuildSpirv(sections);
}

VulkanShader::~VulkanShader()
{
	VulkanContext* context = VulkanContext::Get();
	if (!context)
		return;
	// The modules are destroyed at once, without the renderer's queue: Vulkan needs a module only
	// while a pipeline is being created, not while the pipeline is used.
	for (const StageModule& stage : m_StageModules)
		vkDestroyShaderModule(context->GetDevice(), stage.Module, nullptr);
}

void VulkanShader::BuildSpirv(const ShaderStageMap& sections)
{
	const ShaderCompiler compiler = ShaderCompiler::ForVulkan();
	const std::string displayName = m_FilePath.empty() ? m_Name : m_FilePath;

	// Vertex, fragment, compute: the order the pipeline lists its stages in.
	std::vector<uint32_t> stages;
	for (const auto& [stage, text] : sections)
		stages.push_back(stage);
	// Sorting by flag value gives this order, as the bits are 0x1, 0x10 and 0x20.
	std::sort(stages.begin(), stages.end());

	for (const uint32_t vkStage : stages)
	{
		const std::string& text = sections.at(vkStage);
		const uint32_t stage = ShaderStageFromKey(vkStage, ShaderStageKeys::Vulkan);
		std::vector<uint32_t> words;
		std::string error;
		// Runs when a stage must really be compiled; after a cache hit there is no compile and
		// error stays empty. A shader without a path has no cache file name, so it calls this
		// directly.
		const auto build = [&](std::vector<uint32_t>& out) {
			ZV_CORE_INFO("[Shader] Compiling {0} ({1}, vulkan)", displayName, ShaderStageWord(stage));
			return compiler.Compile(text, stage, displayName, out, error);
		};
		// The cache hands back only SPIR-V that passes the validator, so the driver never sees a
		// damaged file.
		const bool built = m_FilePath.empty()
			? build(words)
			: ShaderCache::LoadOrBuildStage(ShaderCache::GetCachePath(m_FilePath, CacheSuffix(vkStage)), m_SourceHash, words, build);
		// The first failing stage ends the build. Modules of earlier stages stay in m_StageModules
		// until the destructor, so users must look at Compiled and not just at the list.
		if (!built)
		{
			LogShaderCompileFailure(displayName, stage, error);
			Compiled = false;
			return;
		}
		if (!AddStage(static_cast<VkShaderStageFlagBits>(vkStage), words))
		{
			Compiled = false;
			return;
		}
	}
	Compiled = true;
}

std::vector<VkPipelineShaderStageCreateInfo> VulkanShader::GetStageCreateInfos() const
{
	std::vector<VkPipelineShaderStageCreateInfo> stages;
	for (const StageModule& module : m_StageModules)
	{
		VkPipelineShaderStageCreateInfo stage{ VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO };
		stage.stage = module.Stage;
		stage.module = module.Module;
		// A string literal, so the pointer stays valid in the returned copies. The module handles
		// still belong to the shader.
		stage.pName = "main";
		stages.push_back(stage);
	}
	return stages;
}

bool VulkanShader::AddStage(VkShaderStageFlagBits vkStage, const std::vector<uint32_t>& words)
{
	const uint32_t stage = ShaderStageFromKey(vkStage, ShaderStageKeys::Vulkan);
	ShaderStageResourceCounts counts;
	std::string error;
	// The same m_Reflection is passed for each stage, so it grows into the picture of the whole
	// shader that the set layout is built from.
	if (!ReflectShaderStage(m_Reflection, stage, words, true, counts, error))
	{
		LogShaderCompileFailure(m_FilePath.empty() ? m_Name : m_FilePath, stage, "reflection failed: " + error);
		return false;
	}

	VkShaderModuleCreateInfo info{ VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO };
	// Vulkan wants the size in bytes: 100 words are 400 bytes.
	info.codeSize = words.size() * sizeof(uint32_t);
	info.pCode = words.data();
	VkShaderModule module = VK_NULL_HANDLE;
	if (!VulkanCheck(vkCreateShaderModule(VulkanContext::Get()->GetDevice(), &info, nullptr, &module), "Creating a shader module"))
		return false;
	m_StageModules.push_back({ vkStage, module });
	return true;
}

}
