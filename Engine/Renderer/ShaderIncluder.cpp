#include "Renderer/ShaderIncluder.h"

#include "Renderer/ShaderSource.h"
#include "Files/VFS.h"

#include <string>

namespace Zelvane {

namespace {
	// Owns the strings the include result points into.
	struct IncludeRecord
	{
		std::string Path;
		std::string Content;
	};
}

shaderc_include_result* ShaderIncluder::GetInclude(const char* requestedSource, shaderc_include_type includeType,
	const char* requestingSource, size_t includeDepth)
{
	auto* record = new IncludeRecord();
	record->Path = JoinShaderPath(ShaderSourceFolder(requestingSource), requestedSource);
	// A missing file is an empty, successful include; the compiler reports what it leaves undefined.
	record->Content = VFS::Get().ReadText(record->Path);

	auto* result = new shaderc_include_result();
	result->source_name = record->Path.c_str();
	result->source_name_length = record->Path.size();
	result->content = record->Content.c_str();
	result->content_length = record->Content.size();
	result->user_data = record;
	return result;
}

void ShaderIncluder::ReleaseInclude(shaderc_include_result* result)
{
	delete static_cast<IncludeRecord*>(result->user_data);
	delete result;
}

}
