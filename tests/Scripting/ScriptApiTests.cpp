// The script API as a game uses it: C# scripts of the fixture game calling the engine.
#include "Window/InputManager.h"
#include "ScriptTestSupport.h"
#include "support/FakeInputSource.h"

#include <GLFW/glfw3.h>

using namespace Zelvane;
using namespace ScriptTest;

namespace {

	class ScriptApi : public RunningScene
	{
	protected:
		void SetUp() override
		{
			RunningScene::SetUp();
			InputManager::SetInputSource(&m_Input);
		}

		void TearDown() override
		{
			RunningScene::TearDown();
			InputManager::SetInputSource(nullptr);
		}

		// One frame with these keys held.
		void FrameWith(std::set<int> keys)
		{
			m_Input.Keys = std::move(keys);
			InputManager::Update();
			Frame(0, 0.5f);
		}

		FakeInputSource m_Input;
	};

}

TEST_F(ScriptApi, PlayerMovesSpawnsParentsDestroysAndMessages)
{
	Entity player = Add(1, { { "Fixture.Player", true } }, "Player");
	Add(31, { { "Fixture.Listener", true } }, "First");
	Add(32, { { "Fixture.Listener", true } }, "Second");
	Start();
	FrameWith({});
	TakeCalls();

	FrameWith({ GLFW_KEY_RIGHT, GLFW_KEY_UP });
	FrameWith({ GLFW_KEY_RIGHT });
	EXPECT_EQ(player.GetComponent<TransformComponent>().Translation, glm::vec3(5.0f, 2.5f, 0.0f)) << "speed 5, half-second frames";

	FrameWith({ GLFW_KEY_SPACE });
	FrameWith({ GLFW_KEY_SPACE }); // held: pressed only once
	Entity bullet = m_Scene->GetEntityByName("Bullet");
	ASSERT_TRUE(bullet);
	EXPECT_EQ(TakeCalls(), "Spawned:Bullet:1:Projectile:Layer 3:True:False");
	EXPECT_EQ(bullet.Parent(), player);
	EXPECT_EQ(bullet.GetComponent<TagComponent>().Tag, "Projectile");
	EXPECT_FALSE(bullet.GetComponent<ScriptComponent>().Enabled);

	{
		LogCapture log(Log::GetConsoleLogger());
		FrameWith({ GLFW_KEY_M });
		EXPECT_TRUE(log.Contains(spdlog::level::trace, "{0}"));
	}
	// Found in the reverse of the identity storage order; each message reaches only the scripts that declare it.
	EXPECT_EQ(TakeCalls(), "Heard:32:32;Said:32:hello;Found:32:32;Heard:31:31;Said:31:hello;Found:31:31");

	FrameWith({ GLFW_KEY_D });
	EXPECT_FALSE(m_Scene->GetEntityByName("Bullet"));
	EXPECT_EQ(player.GetChildCount(), 0u);
}
