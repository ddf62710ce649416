#include "Physics/Physics2D.h"

namespace Zelvane {

namespace {
	Physics2DBackend* s_Backend = nullptr;
}

bool Physics2D::IsBodyValid(uint64_t body)
{
	return s_Backend && body != 0 && s_Backend->IsBodyValid(body);
}

void Physics2D::DestroyBody(uint64_t body)
{
	if (s_Backend && body != 0)
		s_Backend->DestroyBody(body);
}

void Physics2D::DestroyWorld(uint32_t world)
{
	if (s_Backend && world != 0)
		s_Backend->DestroyWorld(world);
}

void Physics2D::SetBackend(Physics2DBackend* backend)
{
	s_Backend = backend;
}

}
