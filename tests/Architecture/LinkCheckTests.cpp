#include "LinkClosure.h"

#include <gtest/gtest.h>

namespace Zelvane::Architecture {
namespace {

// What the scene library may not reach: the window, the GPU back ends, the renderers, audio,
// physics and the asset managers, nor the libraries behind them.
const std::vector<std::string> SceneMustNotLink = {
	"ZelvaneWindow", "ZelvaneDevices", "ZelvaneRenderer2D", "ZelvaneRenderer3D", "ZelvaneAudio", "ZelvanePhysics",
	"ZelvaneAssetManager", "glfw", "vulkan", "FAudio", "box2d", "Bullet*", "Recast*", "Detour*", "epoxy",
};

TEST(EngineLinks, TheSceneLibraryLinksNoWindowGpuRendererAudioPhysicsOrAssetManager)
{
	const std::vector<std::string> closure = ReadLinkClosure(ZELVANE_SCENE_LINKS_FILE);
	ASSERT_NE(std::find(closure.begin(), closure.end(), "ZelvaneContent"), closure.end())
		<< "no link closure of the scene library at " << ZELVANE_SCENE_LINKS_FILE;

	EXPECT_EQ(FindLinkedLibraries(closure, SceneMustNotLink), std::vector<std::string>{});
}

// Each spelling the build gives a library: a target, an imported target, a file, a linker flag.
TEST(LinkCheck, NamesEveryForbiddenLibraryHoweverTheBuildSpellsIt)
{
	const std::vector<std::string> closure = {
		"ZelvaneScene", "ZelvaneContent", "ZelvaneRenderer", "ZelvaneSceneSystems", "Freetype::Freetype",
		"spirv-cross-core", "/usr/lib/x86_64-linux-gnu/libfreetype.so", "ZelvaneWindow", "Vulkan::Vulkan",
		"PkgConfig::BULLET", "/usr/lib/x86_64-linux-gnu/libBulletDynamics.so.3.24", "zv::recast",
		"/opt/recast/lib/libDetourCrowd.a", "-lglfw", "PkgConfig::EPOXY", "FAudio::FAudio", "box2d::box2d",
		"ZelvaneAssetManager",
	};
	const std::vector<std::string> expected = {
		"ZelvaneWindow", "Vulkan::Vulkan", "PkgConfig::BULLET", "/usr/lib/x86_64-linux-gnu/libBulletDynamics.so.3.24",
		"zv::recast", "/opt/recast/lib/libDetourCrowd.a", "-lglfw", "PkgConfig::EPOXY", "FAudio::FAudio", "box2d::box2d",
		"ZelvaneAssetManager",
	};
	EXPECT_EQ(FindLinkedLibraries(closure, SceneMustNotLink), expected);
}

}
}
