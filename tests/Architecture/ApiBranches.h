#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Zelvane::Architecture {

// A place where the renderer API's values may be named: a file, or a folder when Path ends in '/',
// relative to the scanned root; when Line is set, only lines that hold that text.
struct AllowedApiUse
{
	std::string Path;
	std::string Line;
};

// A line that names a value of RendererAPIType outside the allowed places.
struct ApiBranch
{
	std::string File; // relative to the scanned root
	int Line = 0;
	std::string Text; // the line, without its leading blanks
};

// Every line of the source files in root's folders (relative to root) that names a value of
// RendererAPIType ("RendererAPIType::", or "using enum RendererAPIType") in code, not in a line
// comment, and is not an allowed use; in path order. A difference between the back ends belongs in
// the renderer capability record, not in such a branch.
std::vector<ApiBranch> FindApiBranches(const std::filesystem::path& root, const std::vector<std::string>& folders,
	const std::vector<AllowedApiUse>& allowed);

std::string Describe(const ApiBranch& branch);

}
