#pragma once

#include <shaderc/shaderc.hpp>

namespace Zelvane {

// Resolves "#include" for the compiler against the folder of the requesting file, so a nested
// include is found beside the file that names it.
class ShaderIncluder : public shaderc::CompileOptions::IncluderInterface
{
public:
	shaderc_include_result* GetInclude(const char* requestedSource, shaderc_include_type includeType,
		const char* requestingSource, size_t includeDepth) override;
	void ReleaseInclude(shaderc_include_result* result) override;
	~ShaderIncluder() override = default;
};

}
