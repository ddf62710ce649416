// Ray casts and circle overlaps, filtered by category and mask.
#include "Physics/Box2DPhysics2DInternal.h"

namespace Zelvane::Box2DInternal {

void Box2DBackend::CastRay(uint32_t world, glm::vec2 origin, glm::vec2 translation, QueryFilter2D filter, RayCallback2D callback, void* context) const
{
	const WorldSlot* slot = FindWorld(world);
	// At x = 1e8 neighbouring floats are 8 apart, so adding a translation of 1 gives the same
	// point and the ray is dropped below.
	const b2Vec2 from = ToB2(origin), to = ToB2(origin + translation);
	// Box2D asserts on a ray that floats make empty, as far from the origin they do.
	if (!slot || !callback || !from.IsValid() || !to.IsValid() || !((to - from).LengthSquared() > 0.0f))
		return;

	struct Caster : b2RayCastCallback
	{
		const Box2DBackend* Owner;
		QueryFilter2D Filter;
		RayCallback2D Callback;
		void* Context;
		float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
		{
			// To Box2D, -1 means to go on as if this fixture were not there.
			if (!Passes(*fixture, Filter))
				return -1.0f;
			const ShapeRecord* record = RecordOf(fixture);
			// A capsule can be reported once per fixture the ray meets, each time with the same
			// shape id.
			const RayHit2D hit{ record->Id, Owner->GetBodyUserData(record->Body), fixture->IsSensor(), ToGlm(point), ToGlm(normal), fraction };
			// The callback's value goes straight to Box2D: 0 ends the cast, a fraction clips the
			// ray there, and 1 leaves it whole.
			return Callback(hit, Context);
		}
	} caster;
	caster.Owner = this;
	caster.Filter = filter;
	caster.Callback = callback;
	caster.Context = context;
	slot->World->RayCast(&caster, from, to);
}

RayHit2D Box2DBackend::CastRayClosest(uint32_t world, glm::vec2 origin, glm::vec2 translation, QueryFilter2D filter) const
{
	RayHit2D closest;
	CastRay(world, origin, translation, filter, [](const RayHit2D& hit, void* context) {
		// Sensors neither count as a hit nor shorten the ray.
		if (hit.IsSensor)
			return -1.0f;
		*static_cast<RayHit2D*>(context) = hit;
		// Fixtures arrive in no order of distance. Clipping the ray to each hit means a later one
		// can only be as near or nearer: after 0.8, a hit at 0.3 overwrites it, but one at 0.9 is
		// not reported.
		return hit.Fraction;
	}, &closest);
	return closest;
}

void Box2DBackend::OverlapCircle(uint32_t world, glm::vec2 center, float radius, QueryFilter2D filter, OverlapCallback2D callback, void* context) const
{
	const WorldSlot* slot = FindWorld(world);
	// The negated test refuses NaN as well as negative radii; a zero radius is allowed.
	if (!slot || !callback || !(radius >= 0.0f))
		return;

	struct Query : b2QueryCallback
	{
		const Box2DBackend* Owner;
		b2CircleShape Circle;
		QueryFilter2D Filter;
		OverlapCallback2D Callback;
		void* Context;
		bool ReportFixture(b2Fixture* fixture) override
		{
			if (!Passes(*fixture, Filter))
				return true;
			b2Transform identity;
			identity.SetIdentity();
			// The box query also finds shapes near the corners: for radius 1, a point at (0.9,
			// 0.9) is in the box but 1.27 from the centre. The circle is already in world space,
			// hence the identity transform.
			if (!b2TestOverlap(&Circle, 0, fixture->GetShape(), 0, identity, fixture->GetBody()->GetTransform()))
				return true;
			const ShapeRecord* record = RecordOf(fixture);
			// Returning false stops the query. A capsule may be reported once for each overlapping
			// fixture.
			return Callback(record->Id, Owner->GetBodyUserData(record->Body), fixture->IsSensor(), Context);
		}
	} query;
	query.Owner = this;
	query.Circle.m_p = ToB2(center);
	query.Circle.m_radius = radius;
	query.Filter = filter;
	query.Callback = callback;
	query.Context = context;
	b2AABB box;
	box.lowerBound = ToB2(center - glm::vec2(radius));
	box.upperBound = ToB2(center + glm::vec2(radius));
	slot->World->QueryAABB(&query, box);
}

bool Box2DBackend::Passes(const b2Fixture& fixture, const QueryFilter2D& filter)
{
	const b2Filter& shapeFilter = fixture.GetFilterData();
	// Both sides must agree. A shape of category 2 and mask 1 passes a filter of category 1 and
	// mask 2, but not one whose mask is 4.
	return (shapeFilter.categoryBits & filter.Mask) != 0 && (uint64_t(shapeFilter.maskBits) & filter.Category) != 0;
}

}
