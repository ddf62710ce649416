/*
 * Tries the include-layer check on the real engine and test folders, whose paths come in as build
 * macros, and on small planted trees with known answers. A planted case writes files under m_Root,
 * replaces m_Layers where the default list does not fit, and compares the described violations as
 * whole strings, so wording, line numbers and order are all under test. Layers stand bottom first,
 * and an include may reach its own layer or an earlier one. The last test covers the reader of the
 * layer list itself.
 */
#include "IncludeLayers.h"
#include "PlantedTree.h"

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

namespace Zelvane::Architecture {
namespace {

// The engine as built: every include stays in its layer or reaches one below.
TEST(EngineLayers, NoIncludeClimbsTheLayerOrder)
{
	const std::vector<Layer> layers = ReadLayers(ZELVANE_LAYERS_FILE);
	ASSERT_GT(layers.size(), 3u) << "no layer list at " << ZELVANE_LAYERS_FILE;

	for (const LayerViolation& violation : FindLayerViolations(ZELVANE_ENGINE_DIR, layers))
		ADD_FAILURE() << Describe(violation);
}

// Each layer is one top folder of Engine/ named as its library, and the tests mirror those names.
TEST(EngineLayers, EachLayerIsOneFolderNamedAsItAndTestsUseTheSameNames)
{
	const std::vector<Layer> layers = ReadLayers(ZELVANE_LAYERS_FILE);
	// With an empty list the loop below would run zero times and prove nothing, so the count is
	// asserted first.
	ASSERT_GT(layers.size(), 3u) << "no layer list at " << ZELVANE_LAYERS_FILE;
	for (const Layer& layer : layers)
		EXPECT_EQ(layer.Folders, std::vector<std::string>{layer.Name});

	EXPECT_EQ(FindFoldersOutsideLayers(ZELVANE_ENGINE_DIR, layers, {}, true), std::vector<std::string>{});
	// The tests may hold four folders that are no layer, and the false lets a layer go without a
	// test folder; the engine call above allows neither.
	EXPECT_EQ(FindFoldersOutsideLayers(ZELVANE_TESTS_DIR, layers, {"Architecture", "Runtime", "Samples", "support"}, false),
		std::vector<std::string>{});
}

class LayerCheckTest : public PlantedTree
{
protected:
	std::vector<std::string> Found()
	{
		std::vector<std::string> lines;
		for (const LayerViolation& violation : FindLayerViolations(m_Root, m_Layers))
			lines.push_back(Describe(violation));
		return lines;
	}

	// Bottom first: render may include core, and scene may include both. Render owns two folders,
	// so Renderer and Platform/GL may include each other.
	std::vector<Layer> m_Layers = {{"core", {"Core"}}, {"render", {"Renderer", "Platform/GL"}}, {"scene", {"Scene"}}};
};

TEST_F(LayerCheckTest, PassesIncludesWithinALayerAndDownward)
{
	Write("Core/Log.h", "#pragma once\n");
	// Neither <vector> nor Generated/Calls.h is planted in the tree, and both must pass without a
	// report.
	Write("Core/Log.cpp", "#include \"Core/Log.h\"\n#include <vector>\n#include \"Generated/Calls.h\"\n");
	// The ../ is resolved from the folder of the including file, which leads to Platform/GL, still
	// in render.
	Write("Renderer/Texture.h", "#include \"Core/Log.h\"\n#include \"../Platform/GL/GLTexture.h\"\n");
	Write("Platform/GL/GLTexture.h", "#include \"Renderer/Texture.h\"\n");
	Write("Scene/Scene.cpp", "  #  include \"Renderer/Texture.h\"\n// #include \"Scene/Missing.h\"\n");

	EXPECT_TRUE(Found().empty()) << ::testing::PrintToString(Found());
}

// The check must catch the include it exists for, written the ways a header is written, and name
// the file, the line and both layers.
TEST_F(LayerCheckTest, NamesEveryUpwardInclude)
{
	Write("Core/Log.h", "#pragma once\n");
	Write("Scene/Scene.h", "#pragma once\n");
	Write("Renderer/Texture.h", "#pragma once\n");
	Write("Core/Log.cpp", "#include \"Core/Log.h\"\n\n#include \"Scene/Scene.h\"\n");
	Write("Renderer/Texture.cpp", "\t# include \"../Scene/Scene.h\" // upward\n");
	Write("Platform/GL/GLTexture.cpp", "#include \"Renderer/Texture.h\"\n#include \"Scene/Scene.h\"\n");

	// The order is by path, not by writing: Platform/GL comes before Renderer although it was
	// planted after it.
	const std::vector<std::string> expected = {
		"Core/Log.cpp:3: layer core includes Scene/Scene.h of layer scene, which is above it",
		"Platform/GL/GLTexture.cpp:2: layer render includes Scene/Scene.h of layer scene, which is above it",
		"Renderer/Texture.cpp:1: layer render includes Scene/Scene.h of layer scene, which is above it",
	};
	EXPECT_EQ(Found(), expected);
}

TEST_F(LayerCheckTest, ReportsAFileInNoLayer)
{
	Write("Core/Log.h", "#pragma once\n");
	Write("Stray/Thing.cpp", "#include \"Core/Log.h\"\n");
	Write("Stray/Notes.txt", "#include \"Scene/Scene.h\"\n");

	EXPECT_EQ(Found(), std::vector<std::string>{"Stray/Thing.cpp:0: belongs to no layer"});
}

// A folder nested in another layer's folder belongs to the layer that names it.
TEST_F(LayerCheckTest, TheLongestFolderDecidesTheLayer)
{
	// GLTexture.h lies under both Platform and Platform/GL. If the shorter folder won, the include
	// from FileSystem.cpp would look like one within a layer and go unreported.
	m_Layers = {{"core", {"Core"}}, {"platform", {"Platform"}}, {"devices", {"Platform/GL"}}};
	Write("Platform/GL/GLTexture.h", "#pragma once\n");
	Write("Platform/FileSystem.cpp", "#include \"Platform/GL/GLTexture.h\"\n");
	Write("Platform/GL/GLTexture.cpp", "#include \"Platform/GL/GLTexture.h\"\n");

	EXPECT_EQ(Found(), std::vector<std::string>{"Platform/FileSystem.cpp:1: layer platform includes Platform/GL/GLTexture.h of layer devices, which is above it"});
}

TEST_F(LayerCheckTest, NamesFoldersOfNoLayerAndLayersWithoutAFolder)
{
	m_Layers = {{"Core", {"Core"}}, {"Renderer", {"Renderer"}}, {"Scene", {"Scene"}}};
	Write("Core/Log.h", "#pragma once\n");
	Write("Platform/GL/GLTexture.h", "#pragma once\n");
	Write("Scene/Scene.h", "#pragma once\n");
	Write("support/Helper.h", "#pragma once\n");
	Write("Notes.txt", "a file, not a folder\n");

	// Stray folders come first, then layers without a folder; the last argument switches the
	// second kind on. Platform is reported by its top folder, not as Platform/GL.
	const std::vector<std::string> expected = {"Platform/ is named as no layer", "layer Renderer has no folder of its name"};
	EXPECT_EQ(FindFoldersOutsideLayers(m_Root, m_Layers, {"support"}, true), expected);
	EXPECT_EQ(FindFoldersOutsideLayers(m_Root, m_Layers, {"support"}, false), std::vector<std::string>{"Platform/ is named as no layer"});
}

TEST(LayerList, ReadsNamesAndFoldersBottomFirst)
{
	const std::filesystem::path path = std::filesystem::temp_directory_path() / ("zelvane-layer-list-" + std::to_string(::getpid()));
	// The stream is a temporary, so the file is flushed and closed at the end of this statement,
	// before ReadLayers opens it.
	std::ofstream(path) << "core Core\n\ndevices Devices/OpenGL Devices/Vulkan\n";
	const std::vector<Layer> layers = ReadLayers(path);
	std::filesystem::remove(path);

	ASSERT_EQ(layers.size(), 2u);
	EXPECT_EQ(layers[0].Name, "core");
	EXPECT_EQ(layers[0].Folders, std::vector<std::string>{"Core"});
	EXPECT_EQ(layers[1].Name, "devices");
	EXPECT_EQ(layers[1].Folders, (std::vector<std::string>{"Devices/OpenGL", "Devices/Vulkan"}));
}

}
}
