#include "App/SceneSystemSetup.h"

#include "App/SceneAssetSerializers.h"
#include "SceneSystems/SceneAudioSystem.h"
#include "SceneSystems/ScenePhysicsSystem.h"
#include "Scripting/ScriptSceneSystem.h"

namespace Zelvane {

void RegisterSceneSystems()
{
	// Stateless and never unregistered: a scene released late still finds its physics.
	static ScenePhysicsSystem physics;
	static SceneAudioSystem audio;
	static ScriptSceneSystem scripts;
	SceneSystems& systems = SceneSystems::Get();
	systems.Physics = &physics;
	systems.Audio = &audio;
	systems.Scripts = &scripts;
	InstallSceneAssetSerializers();
}

}
