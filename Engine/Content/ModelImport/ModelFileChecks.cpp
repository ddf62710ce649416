#include "Content/ModelImport/ModelFileChecks.h"

#include <assimp/Importer.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string_view>

namespace Zelvane {

std::string ImportFailureReason(const Assimp::Importer& importer)
{
	const std::string reason = importer.GetErrorString();
	return reason.empty() ? "unknown reason" : reason;
}

// The OFF reader allocates and fills the counts its header declares, and reads a line for each
// vertex and face after the counts; a file with fewer lines leaves faces empty, and Assimp's
// triangulation asserts on them. So the counts must fit the lines, which also bounds them by the size.
std::optional<std::string> OverstatedCounts(const std::filesystem::path& source)
{
	std::string extension = source.extension().string();
	std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
	std::ifstream file(source, std::ios::binary);
	char start[8] = {};
	file.read(start, sizeof(start));
	const std::string_view opening(start, size_t(file.gcount()));
	if (extension != ".off" && opening.find("OFF") == std::string_view::npos)
		return std::nullopt;
	file.clear();
	file.seekg(0);
	const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

	size_t at = 0;
	auto token = [&] {
		while (at < text.size() && std::isspace((unsigned char)text[at]))
			at++;
		const size_t first = at;
		while (at < text.size() && !std::isspace((unsigned char)text[at]))
			at++;
		return std::string_view(text).substr(first, at - first);
	};
	std::string_view word = token();
	const bool header = word.size() >= 3 && word.substr(word.size() - 3) == "OFF";
	if (!header && extension != ".off")
		return std::nullopt;
	if (header)
	{
		if (word.find('n') != std::string_view::npos)
			token(); // the dimension
		word = token();
	}
	// Read as the OFF reader does: decimal digits into 32 bits, wrapping.
	auto count = [](std::string_view digits) {
		uint32_t value = 0;
		for (char c : digits)
		{
			if (c < '0' || c > '9')
				break;
			value = value * 10 + uint32_t(c - '0');
		}
		return value;
	};
	const uint64_t vertices = count(word);
	const uint64_t faces = count(token());
	auto lineEnd = [](char c) { return c == '\n' || c == '\r' || c == '\f' || c == '\0'; };
	while (at < text.size() && !lineEnd(text[at]))
		at++;
	uint64_t lines = 0;
	for (; at < text.size(); at++)
		lines += !lineEnd(text[at]) && (at == 0 || lineEnd(text[at - 1]));
	if (vertices + faces <= lines)
		return std::nullopt;
	return fmt::format("declares {0} vertices and {1} faces but holds only {2} lines after its header", vertices, faces, lines);
}

}
