#include "Physics/PhysicsWorld.h"

namespace Zelvane {

// The world holds no bodies until the simulation is built on the physics library.
void PhysicsWorld::Shutdown() {}
void PhysicsWorld::DestroyBody(int32_t body) {}
void PhysicsWorld::SetCharacterEnabled(int32_t character, bool enabled) {}
void PhysicsWorld::SetBodyUserData(int32_t body, uint64_t userData) {}

}
