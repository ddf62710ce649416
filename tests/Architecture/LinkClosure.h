#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Zelvane::Architecture {

// Reads a link closure the build writes: one library a line, a target name or a file.
std::vector<std::string> ReadLinkClosure(const std::filesystem::path& path);

// The entries of closure that name one of the libraries, in closure order. An entry names a
// library by its last part ("Vulkan::Vulkan", "/usr/lib/libglfw.so.3" and "glfw" all name their
// library), compared without case; a name ending in '*' stands for every name it begins.
std::vector<std::string> FindLinkedLibraries(const std::vector<std::string>& closure, const std::vector<std::string>& libraries);

}
