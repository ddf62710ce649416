#pragma once

#include <cstdint>

namespace Zelvane {

// The 2D physics worlds of running scenes. World ids are 32-bit and body ids 64-bit; 0 is none.
class Physics2DBackend
{
public:
	virtual ~Physics2DBackend() = default;
	virtual bool IsBodyValid(uint64_t body) const = 0;
	virtual void DestroyBody(uint64_t body) = 0;
	virtual void DestroyWorld(uint32_t world) = 0;
};

namespace Physics2D {
	bool IsBodyValid(uint64_t body);
	void DestroyBody(uint64_t body);
	void DestroyWorld(uint32_t world);

	// Until a backend is installed there are no worlds: no body is valid and nothing is destroyed.
	void SetBackend(Physics2DBackend* backend);
}

}
