#pragma once

#include "Renderer/ShaderSource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Zelvane {

// One compile site: a shaderc compiler and one set of options, used for all stages it compiles.
class ShaderCompiler
{
public:
	using Macros = std::vector<std::pair<std::string, std::string>>;

	// Vulkan 1.2 with `ShaderIncluder` and the performance level. Debug names are kept, because
	// reflection and the OpenGL cross-compile read block and sampler names from this SPIR-V.
	static ShaderCompiler ForVulkan(const Macros& macros = {});
	// OpenGL 4.5, no includer, no optimisation: for GLSL that was cross-compiled from SPIR-V.
	static ShaderCompiler ForOpenGL();

	ShaderCompiler(ShaderCompiler&&) noexcept;
	ShaderCompiler& operator=(ShaderCompiler&&) noexcept;
	~ShaderCompiler();

	// Entry point "main"; stages other than fragment and compute compile as vertex shaders.
	// On failure returns false with the compiler's error text (empty when it gave no result).
	bool Compile(const std::string& text, uint32_t stage, const std::string& inputName,
		std::vector<uint32_t>& outWords, std::string& outError) const;

private:
	struct Impl;
	explicit ShaderCompiler(std::unique_ptr<Impl> impl);
	std::unique_ptr<Impl> m_Impl;
};

// The failure messages of the SPIR-V step: "[Shader]" on the core logger and on "Console".
void LogShaderCompileFailure(const std::string& name, uint32_t stage, const std::string& error);

}
