#pragma once

#include <cstdint>

namespace Zelvane {

// Owning handle of one 3D physics world. Body ids are i32 and character indices positions in
// the world's character list; -1 is none and every operation given it does nothing.
class PhysicsWorld
{
public:
	virtual ~PhysicsWorld() = default;

	// Destroys the world with its bodies, joints and characters; the owner then frees the handle.
	virtual void Shutdown();
	// Takes the body out of the simulation when it is in it, then destroys it.
	virtual void DestroyBody(int32_t body);
	// Enabling puts the character's body back, disabling takes it out; an invalid index does nothing.
	virtual void SetCharacterEnabled(int32_t character, bool enabled);
	// The value handed back with contacts and query hits; scenes store the entity's registry id.
	virtual void SetBodyUserData(int32_t body, uint64_t userData);
};

}
