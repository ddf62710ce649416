#pragma once

namespace Zelvane {

struct NavMeshAgentComponent;

// Takes the agent out of the crowd when its slot belongs to the current mesh: a slot of an older
// epoch (or a new component's 0) names another entity's agent, or none.
void ReleaseNavAgent(NavMeshAgentComponent& agent);

}
