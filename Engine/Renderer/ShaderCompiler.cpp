/*
 * Turns GLSL text into SPIR-V words with shaderc. The two factories fill an Impl with the options
 * for one target and hand it to the private constructor. Compile then reuses those options for
 * each stage it is given, and its error text is what LogShaderCompileFailure prints.
 */
#include "Renderer/ShaderCompiler.h"

#include "Core/Log.h"
#include "Renderer/ShaderIncluder.h"

#include <shaderc/shaderc.hpp>

namespace Zelvane {

struct ShaderCompiler::Impl
{
	shaderc::Compiler Compiler;
	shaderc::CompileOptions Options;
};

ShaderCompiler::ShaderCompiler(std::unique_ptr<Impl> impl) : m_Impl(std::move(impl)) {}
ShaderCompiler::ShaderCompiler(ShaderCompiler&&) noexcept = default;
ShaderCompiler& ShaderCompiler::operator=(ShaderCompiler&&) noexcept = default;
// Defaulted here rather than in the header because unique_ptr must see the whole Impl to delete
// it. A moved-from compiler holds null and must not compile again.
ShaderCompiler::~ShaderCompiler() = default;

ShaderCompiler ShaderCompiler::ForVulkan(const Macros& macros)
{
	auto impl = std::make_unique<Impl>();
	impl->Options.SetTargetEnvironment(shaderc_target_env_vulkan, shaderc_env_version_vulkan_1_2);
	impl->Options.SetIncluder(std::make_unique<ShaderIncluder>());
	impl->Options.SetOptimizationLevel(shaderc_optimization_level_performance);
	// Without this the optimiser strips OpName, and blocks and samplers reflect without names.
	impl->Options.SetGenerateDebugInfo();
	for (const auto& [name, value] : macros)
		impl->Options.AddMacroDefinition(name, value);
	return ShaderCompiler(std::move(impl));
}

ShaderCompiler ShaderCompiler::ForOpenGL()
{
	// With no includer set, an #include directive in the text makes the compile fail.
	auto impl = std::make_unique<Impl>();
	impl->Options.SetTargetEnvironment(shaderc_target_env_opengl, 450);
	return ShaderCompiler(std::move(impl));
}

bool ShaderCompiler::Compile(const std::string& text, uint32_t stage, const std::string& inputName,
	std::vector<uint32_t>& outWords, std::string& outError) const
{
	// The stage is compared as a whole value, not as a mask: Vertex | Fragment, which is 3,
	// compiles as a vertex shader.
	const shaderc_shader_kind kind = stage == ShaderStage::Fragment ? shaderc_glsl_fragment_shader
		: stage == ShaderStage::Compute ? shaderc_glsl_compute_shader
		: shaderc_glsl_vertex_shader;

	const shaderc::SpvCompilationResult result = m_Impl->Compiler.CompileGlslToSpv(text, kind, inputName.c_str(), "main", m_Impl->Options);
	if (result.GetCompilationStatus() != shaderc_compilation_status_success)
	{
		outError = result.GetErrorMessage();
		return false;
	}
	outWords.assign(result.cbegin(), result.cend());
	return true;
}

void LogShaderCompileFailure(const std::string& name, uint32_t stage, const std::string& error)
{
	ZV_CORE_ERROR("[Shader] {0} compile failed:\n{1}", name, error);
	ZV_CONSOLE_ERROR("[Shader] '{0}' ({1}) failed to compile:\n{2}", name, ShaderStageWord(stage), error);
}

}
