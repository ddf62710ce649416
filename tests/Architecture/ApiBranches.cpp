/*
 * Searches source files line by line for uses of RendererAPIType's values and drops the hits an
 * allowed use covers. FindApiBranches collects the files and asks IsAllowed about each hit;
 * Describe words what is left for the test output.
 */
#include "ApiBranches.h"
#include "IncludeLayers.h"

#include <algorithm>
#include <fstream>
#include <regex>

namespace Zelvane::Architecture {

namespace {

bool IsAllowed(const std::string& file, const std::string& line, const std::vector<AllowedApiUse>& allowed)
{
	return std::any_of(allowed.begin(), allowed.end(), [&](const AllowedApiUse& use) {
		// The closing slash keeps "Engine/Devices/" from covering "Engine/DevicesExtra/Probe.cpp".
		// An empty Line is found in any text, so it allows the whole place.
		const bool place = use.Path.ends_with('/') ? file.starts_with(use.Path) : file == use.Path;
		return place && line.find(use.Line) != std::string::npos;
	});
}

}

std::vector<ApiBranch> FindApiBranches(const std::filesystem::path& root, const std::vector<std::string>& folders,
	const std::vector<AllowedApiUse>& allowed)
{
	static const std::regex apiValue(R"re(\bRendererAPIType\s*::|\busing\s+enum\s+RendererAPIType\b)re");

	std::vector<std::filesystem::path> files;
	for (const std::string& folder : folders)
		for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder))
			if (entry.is_regular_file() && IsSourceFile(entry.path()))
				files.push_back(entry.path());
	// Directory iteration has no fixed order; sorting keeps the reports stable.
	std::sort(files.begin(), files.end());

	std::vector<ApiBranch> branches;
	for (const std::filesystem::path& file : files)
	{
		const std::string relative = std::filesystem::relative(file, root).generic_string();
		std::ifstream stream(file);
		std::string line;
		for (int number = 1; std::getline(stream, line); ++number)
		{
			// Without "//" find returns npos, and substr keeps the whole line.
			const std::string code = line.substr(0, line.find("//"));
			if (!std::regex_search(code, apiValue) || IsAllowed(relative, code, allowed))
				continue;
			// Never npos, because the match above proves the line is not blank.
			const size_t start = line.find_first_not_of(" \t");
			branches.push_back({relative, number, line.substr(start)});
		}
	}
	return branches;
}

std::string Describe(const ApiBranch& branch)
{
	return branch.File + ":" + std::to_string(branch.Line) + ": names the renderer API outside the back ends, the API factories and the API selection: " + branch.Text;
}

}
