#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Zelvane::Architecture {

// One layer of the engine: its name and the folders (relative to Engine/) that belong to it.
struct Layer
{
	std::string Name;
	std::vector<std::string> Folders;
};

// An include that reaches a layer above the including file's own, or a file that belongs to no
// layer (then only File is set).
struct LayerViolation
{
	std::string File;     // relative to the engine folder
	int Line = 0;
	std::string Included; // as written, resolved to the engine folder
	std::string FromLayer;
	std::string ToLayer;
};

// A C++ source, header or included list (.inc) of the engine.
bool IsSourceFile(const std::filesystem::path& path);

// Reads the layer list the build writes: one layer a line, bottom first, "name folder...".
std::vector<Layer> ReadLayers(const std::filesystem::path& path);

// Every quoted include under engineDir that climbs the layer order, in path order. Includes that
// resolve to no file of the engine (a library's, a generated header) are not the check's business.
std::vector<LayerViolation> FindLayerViolations(const std::filesystem::path& engineDir, const std::vector<Layer>& layers);

std::string Describe(const LayerViolation& violation);

// The top folders under root that are named as no layer (nor as one of the folders in others), and,
// with everyLayer set, each layer that has no top folder of its name: one line each, in name order.
std::vector<std::string> FindFoldersOutsideLayers(const std::filesystem::path& root, const std::vector<Layer>& layers,
	const std::vector<std::string>& others, bool everyLayer);

}
