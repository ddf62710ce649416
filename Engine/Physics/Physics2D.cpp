/*
 * Forwards to one replaceable backend; the helpers stop id 0 here, so it never reaches a backend
 * through them.
 */
#include "Physics/Physics2D.h"

namespace Zelvane {

namespace {
	// Not owned: an installed backend must outlive its use here.
	Physics2DBackend* s_Backend = nullptr;
}

Physics2DBackend& Physics2D::Get()
{
	return s_Backend ? *s_Backend : Box2DPhysics2D();
}

void Physics2D::SetBackend(Physics2DBackend* backend)
{
	s_Backend = backend;
}

bool Physics2D::IsBodyValid(uint64_t body)
{
	return body != 0 && Get().IsBodyValid(body);
}

void Physics2D::DestroyBody(uint64_t body)
{
	if (body != 0)
		Get().DestroyBody(body);
}

void Physics2D::DestroyWorld(uint32_t world)
{
	if (world != 0)
		Get().DestroyWorld(world);
}

}
