#include "ApiBranches.h"
#include "PlantedTree.h"

#include <gtest/gtest.h>

namespace Zelvane::Architecture {
namespace {

// The only places that may name the renderer API's values. The player (Runtime/) is scanned too and
// has none: it reaches the API only through App's selection.
const std::vector<AllowedApiUse> AllowedUses = {
	{"Engine/Devices/", ""},                                                    // the back ends and the API factories
	{"Engine/Renderer/DeviceFactories.cpp", "case RendererAPIType::"},          // a constructor row per API
	{"Engine/Renderer/Renderer.cpp", "case RendererAPIType::"},                 // the API names
	{"Engine/Renderer/Renderer.cpp", "CurrentRendererAPI = RendererAPIType::"}, // the API before any selection
	{"Engine/App/Application.cpp", "CurrentRendererAPI = RendererAPIType::"},   // the selection from the command line
};

TEST(EngineApiBranches, NoCodeBranchesOnTheRendererAPIOutsideTheAllowedPlaces)
{
	for (const ApiBranch& branch : FindApiBranches(ZELVANE_SOURCE_DIR, {"Engine", "Runtime"}, AllowedUses))
		ADD_FAILURE() << Describe(branch);
}

class ApiBranchTest : public PlantedTree
{
protected:
	std::vector<std::string> Found()
	{
		std::vector<std::string> lines;
		for (const ApiBranch& branch : FindApiBranches(m_Root, {"Engine", "Runtime"}, m_Allowed))
			lines.push_back(Describe(branch));
		return lines;
	}

	std::vector<AllowedApiUse> m_Allowed = {{"Engine/Devices/", ""}, {"Engine/Renderer/Factories.cpp", "case RendererAPIType::"}};
};

TEST_F(ApiBranchTest, PassesTheAllowedPlacesCommentsAndOtherFiles)
{
	Write("Engine/Devices/GL/GLTexture.cpp", "if (CurrentRendererAPI == RendererAPIType::OpenGL)\n\treturn;\n");
	Write("Engine/Renderer/Factories.cpp", "switch (api)\n{\n\tcase RendererAPIType::Vulkan: return &s_Vulkan;\n}\n");
	Write("Engine/Renderer3D/Environment.cpp", "// RendererAPIType::DirectX12 used to flip here\nint x = 1; // not RendererAPIType::Vulkan\n");
	Write("Engine/Renderer3D/Notes.txt", "if (api == RendererAPIType::DirectX12)\n");
	Write("Engine/Renderer/RendererAPI.h", "enum class RendererAPIType : int32_t { None = 0 };\nextern RendererAPIType CurrentRendererAPI;\n");
	Write("tests/Renderer/Test.cpp", "ScopedRendererAPI api(RendererAPIType::Vulkan);\n");
	Write("Runtime/Main.cpp", "int main() { return 0; }\n");

	EXPECT_TRUE(Found().empty()) << ::testing::PrintToString(Found());
}

// The check must catch the branch it exists for, however it is spelled and wherever it sits outside
// the allowed places, even in an allowed file on a line the allowance does not name.
TEST_F(ApiBranchTest, NamesEveryOtherUseWithItsFileAndLine)
{
	Write("Engine/Renderer3D/Environment.cpp", "void F()\n{\n\tif (CurrentRendererAPI == RendererAPIType::DirectX12)\n\t\tFlip();\n}\n");
	Write("Engine/Renderer/Factories.cpp", "\tcase RendererAPIType::Vulkan: return &s_Vulkan;\nconst bool flip = api == RendererAPIType::DirectX12;\n");
	Write("Engine/Scene/Scene.h", "#pragma once\nusing enum RendererAPIType;\n");
	Write("Engine/Renderer/Operations.inc", "X(Flip, api == RendererAPIType :: DirectX12)\n");
	Write("Engine/DevicesExtra/Probe.cpp", "auto api = RendererAPIType::Vulkan;\n");
	Write("Runtime/Main.cpp", "int main() { return CurrentRendererAPI == RendererAPIType::OpenGL; }\n");

	const std::string says = ": names the renderer API outside the back ends, the API factories and the API selection: ";
	const std::vector<std::string> expected = {
		"Engine/DevicesExtra/Probe.cpp:1" + says + "auto api = RendererAPIType::Vulkan;",
		"Engine/Renderer/Factories.cpp:2" + says + "const bool flip = api == RendererAPIType::DirectX12;",
		"Engine/Renderer/Operations.inc:1" + says + "X(Flip, api == RendererAPIType :: DirectX12)",
		"Engine/Renderer3D/Environment.cpp:3" + says + "if (CurrentRendererAPI == RendererAPIType::DirectX12)",
		"Engine/Scene/Scene.h:2" + says + "using enum RendererAPIType;",
		"Runtime/Main.cpp:1" + says + "int main() { return CurrentRendererAPI == RendererAPIType::OpenGL; }",
	};
	EXPECT_EQ(Found(), expected);
}

}
}
