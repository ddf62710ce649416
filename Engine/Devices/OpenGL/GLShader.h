#pragma once

#include "Renderer/Shader.h"
#include "Renderer/ShaderSource.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zelvane {

// Each stage goes GLSL -> Vulkan SPIR-V (also reflected) -> GLSL with sampler bindings lowered by
// one -> OpenGL SPIR-V, which the driver loads; both SPIR-V forms are cached on disk.
class GLShader : public Shader
{
public:
	explicit GLShader(const std::string& filePath);
	~GLShader() override;

	void Bind() const override;
	void Unbind() const override;
	const std::string& GetName() const override { return m_Name; }
	const std::string& GetFilePath() const override { return m_FilePath; }
	const ShaderReflection& GetReflection() const override { return m_Reflection; }

	// The whole file through the VFS; empty when absent.
	static std::string ReadFile(const std::string& path);

private:
	using StageSpirv = std::unordered_map<uint32_t, std::vector<uint32_t>>;

	void Build(const ShaderStageMap& sections);
	void BuildVulkanSpirv(const ShaderStageMap& sections);
	void BuildOpenGLSpirv();
	void LinkProgram();
	// Words from the cache that the driver or the reflection refused: not an error of the source.
	bool RejectCachedStages();
	bool Reflect(uint32_t stage, const std::vector<uint32_t>& words);
	void FailStage(uint32_t stage, const std::string& error);

	uint32_t m_ProgramID = 0;
	std::string m_Name;
	std::string m_FilePath;
	uint32_t m_SourceHash = 0;
	StageSpirv m_VulkanSpirv;
	StageSpirv m_OpenGLSpirv;
	ShaderReflection m_Reflection;
	bool m_CompileFailed = false;
	bool m_UsedCache = false;     // some stage came from the cache
	bool m_CacheRejected = false; // and was refused; the next build compiles from source
};

}
