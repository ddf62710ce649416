/*
 * Picks out of a library list written by the build the entries that name one of the given
 * libraries. Each entry is cut down to a bare lower-case name for matching, but returned in its
 * original spelling.
 */
#include "LinkClosure.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace Zelvane::Architecture {

namespace {

std::string Lower(std::string text)
{
	// The lambda takes unsigned char because std::tolower is undefined for negative values other
	// than EOF.
	std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
	return text;
}

// "PkgConfig::BULLET" -> "bullet", "/usr/lib/x86_64-linux-gnu/libBulletDynamics.so.3.24" ->
// "bulletdynamics", "-lglfw" -> "glfw".
std::string LibraryName(const std::string& entry)
{
	const size_t cut = entry.find_last_of(":/");
	std::string name = cut == std::string::npos ? entry : entry.substr(cut + 1);
	if (name.rfind("-l", 0) == 0)
		name.erase(0, 2);
	else if (entry.find('/') != std::string::npos)
	{
		if (name.rfind("lib", 0) == 0)
			name.erase(0, 3);
		// Cutting at the first dot drops the version along with the extension. Entries without a
		// slash skip this, so a target name keeps its dots and any leading "lib".
		name = name.substr(0, name.find('.'));
	}
	return Lower(name);
}

bool Matches(const std::string& name, const std::string& library)
{
	const std::string pattern = Lower(library);
	// "Bullet*" becomes the prefix "bullet", which fits both "bullet" and "bulletdynamics".
	if (!pattern.empty() && pattern.back() == '*')
		return name.rfind(pattern.substr(0, pattern.size() - 1), 0) == 0;
	return name == pattern;
}

}

std::vector<std::string> ReadLinkClosure(const std::filesystem::path& path)
{
	std::vector<std::string> closure;
	std::ifstream file(path);
	// A file that cannot be opened gives an empty closure, just as an empty file does, so a caller
	// has to look for an entry it expects.
	for (std::string line; std::getline(file, line);)
		if (!line.empty())
			closure.push_back(line);
	return closure;
}

std::vector<std::string> FindLinkedLibraries(const std::vector<std::string>& closure, const std::vector<std::string>& libraries)
{
	std::vector<std::string> found;
	for (const std::string& entry : closure)
	{
		const std::string name = LibraryName(entry);
		if (std::any_of(libraries.begin(), libraries.end(), [&](const std::string& library) { return Matches(name, library); }))
			found.push_back(entry);
	}
	return found;
}

}
