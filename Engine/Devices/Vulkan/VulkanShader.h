#pragma once

#include "Renderer/Shader.h"
#include "Renderer/ShaderSource.h"

#include <vulkan/vulkan.h>

#include <string>
#include <vector>

namespace Zelvane {

// Each stage section compiled to Vulkan SPIR-V (or read from the ".cached_vk" files), one shader
// module per stage, and the reflection the pipeline builds its set layout from.
class VulkanShader : public Shader
{
public:
	struct StageModule
	{
		VkShaderStageFlagBits Stage;
		VkShaderModule Module;
	};

	explicit VulkanShader(const std::string& filePath);
	~VulkanShader() override;

	void Bind() const override {}
	void Unbind() const override {}
	const std::string& GetName() const override { return m_Name; }
	const std::string& GetFilePath() const override { return m_FilePath; }
	const ShaderReflection& GetReflection() const override { return m_Reflection; }

	const std::vector<StageModule>& GetStageModules() const { return m_StageModules; }
	// One graphics-pipeline stage per module, entry point "main".
	std::vector<VkPipelineShaderStageCreateInfo> GetStageCreateInfos() const;

private:
	void BuildSpirv(const ShaderStageMap& sections);
	bool AddStage(VkShaderStageFlagBits stage, const std::vector<uint32_t>& words);

	std::string m_Name;
	std::string m_FilePath;
	uint32_t m_SourceHash = 0;
	std::vector<StageModule> m_StageModules;
	ShaderReflection m_Reflection;
};

}
