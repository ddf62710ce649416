/*
 * Holds the one process-wide SceneSystems object, made on the first call.
 */
#include "Scene/SceneSystem.h"

namespace Zelvane {

SceneSystems& SceneSystems::Get()
{
	static SceneSystems systems;
	return systems;
}

}
