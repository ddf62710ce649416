#include "App/SceneSystemSetup.h"

#include <gtest/gtest.h>

// Linked into the suites that run scenes with physics, audio or scripts but no application,
// which is where the player registers the scene systems.
namespace {

class SceneSystemsEnvironment : public testing::Environment
{
public:
	void SetUp() override { Zelvane::RegisterSceneSystems(); }
};

const testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new SceneSystemsEnvironment);

}
