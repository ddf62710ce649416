/*
 * Checks that the engine's quoted includes never climb its layer order and that its folders match
 * the layer names. ReadLayers gives the list from bottom to top, and a layer's index in it is its
 * height. FindLayerViolations maps the including and the included file to such indexes through
 * LayerOf and compares them. FindFoldersOutsideLayers compares names alone and reads no source.
 */
#include "IncludeLayers.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

namespace Zelvane::Architecture {

namespace {

// The layer a path belongs to: the one with the longest folder that holds it, so that a folder
// nested in another layer's folder can sit in a layer of its own.
std::optional<size_t> LayerOf(const std::string& path, const std::vector<Layer>& layers)
{
	std::optional<size_t> best;
	size_t bestLength = 0;
	for (size_t i = 0; i < layers.size(); ++i)
	{
		for (const std::string& folder : layers[i].Folders)
		{
			// The character after the folder must be a slash, so "Scene" holds "Scene/Entity.h"
			// but not "SceneTools/Entity.h".
			const bool inside = path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
			// With equal lengths the later layer wins, so a folder listed twice counts for the
			// higher one.
			if (inside && folder.size() >= bestLength)
			{
				best = i;
				bestLength = folder.size();
			}
		}
	}
	return best;
}

std::string Generic(const std::filesystem::path& path)
{
	// LayerOf compares plain text, so paths need forward slashes and no detours:
	// "Scene/../Core/Log.h" becomes "Core/Log.h".
	return path.lexically_normal().generic_string();
}

}

bool IsSourceFile(const std::filesystem::path& path)
{
	const std::string extension = path.extension().string();
	return extension == ".h" || extension == ".cpp" || extension == ".inl" || extension == ".hpp" || extension == ".inc";
}

std::vector<Layer> ReadLayers(const std::filesystem::path& path)
{
	std::vector<Layer> layers;
	std::ifstream stream(path);
	std::string line;
	while (std::getline(stream, line))
	{
		std::istringstream words(line);
		Layer layer;
		// A blank line yields no name and adds no layer, so it does not shift the indexes. A name
		// without folders is kept as a layer that holds no file.
		if (!(words >> layer.Name))
			continue;
		for (std::string folder; words >> folder;)
			layer.Folders.push_back(folder);
		layers.push_back(std::move(layer));
	}
	return layers;
}

std::vector<LayerViolation> FindLayerViolations(const std::filesystem::path& engineDir, const std::vector<Layer>& layers)
{
	static const std::regex includeLine(R"re(^\s*#\s*include\s*"([^"]+)")re");

	std::vector<std::filesystem::path> files;
	for (const auto& entry : std::filesystem::recursive_directory_iterator(engineDir))
		if (entry.is_regular_file() && IsSourceFile(entry.path()))
			files.push_back(entry.path());
	std::sort(files.begin(), files.end());

	std::vector<LayerViolation> violations;
	for (const std::filesystem::path& file : files)
	{
		const std::string relative = Generic(std::filesystem::relative(file, engineDir));
		const std::optional<size_t> from = LayerOf(relative, layers);
		if (!from)
		{
			violations.push_back({relative, 0, "", "", ""});
			continue;
		}

		std::ifstream stream(file);
		std::string line;
		for (int number = 1; std::getline(stream, line); ++number)
		{
			std::smatch match;
			if (!std::regex_search(line, match, includeLine))
				continue;
			// Resolved as the compiler does: beside the including file first, then from Engine/.
			std::filesystem::path target = file.parent_path() / match[1].str();
			if (!std::filesystem::exists(target))
				target = engineDir / match[1].str();
			if (!std::filesystem::exists(target))
				continue;
			const std::string included = Generic(std::filesystem::relative(target, engineDir));
			const std::optional<size_t> to = LayerOf(included, layers);

			// A file of layer 1 may include layers 0 and 1, while an include of layer 2 is
			// reported. A target that belongs to no layer is passed over here and reported when
			// its own turn comes.
			if (to && *to > *from)
				violations.push_back({relative, number, included, layers[*from].Name, layers[*to].Name});
		}
	}
	return violations;
}

std::string Describe(const LayerViolation& violation)
{
	std::ostringstream text;
	text << violation.File << ":" << violation.Line << ": ";
	if (violation.FromLayer.empty())
		text << "belongs to no layer";
	else
		text << "layer " << violation.FromLayer << " includes " << violation.Included << " of layer " << violation.ToLayer << ", which is above it";
	return text.str();
}

std::vector<std::string> FindFoldersOutsideLayers(const std::filesystem::path& root, const std::vector<Layer>& layers,
	const std::vector<std::string>& others, bool everyLayer)
{
	std::vector<std::string> folders;
	for (const auto& entry : std::filesystem::directory_iterator(root))
		if (entry.is_directory())
			folders.push_back(entry.path().filename().string());
	// The binary search below needs this order, and the lines about unnamed folders take it over.
	std::sort(folders.begin(), folders.end());

	const auto isLayer = [&](const std::string& name) {
		return std::any_of(layers.begin(), layers.end(), [&](const Layer& layer) { return layer.Name == name; });
	};
	std::vector<std::string> lines;
	for (const std::string& folder : folders)
		if (!isLayer(folder) && std::find(others.begin(), others.end(), folder) == others.end())
			lines.push_back(folder + "/ is named as no layer");
	if (everyLayer)
	{
		std::vector<std::string> missing;
		for (const Layer& layer : layers)
			if (!std::binary_search(folders.begin(), folders.end(), layer.Name))
				missing.push_back("layer " + layer.Name + " has no folder of its name");
		// Layers come in height order, so their lines are sorted separately and follow those about
		// folders.
		std::sort(missing.begin(), missing.end());
		lines.insert(lines.end(), missing.begin(), missing.end());
	}
	return lines;
}

}
