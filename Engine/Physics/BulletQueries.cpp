// Ray, sphere-cast and overlap queries.
#include "Physics/BulletPhysicsWorldInternal.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace Zelvane {

// Turns a direction of any length and a distance into the whole ray, so that a hit fraction times
// the returned distance is a world distance. Direction (0, 0, 2) with distance 10 gives the vector
// (0, 0, 10) and distance 10.
RayVector MakeRayVector(const glm::vec3& direction, float maxDistance)
{
	// An infinite distance would put infinities or NaNs into the end point, so it is swapped for a
	// very long finite one.
	const float distance = std::isinf(maxDistance) ? 1e9f : maxDistance;
	const float length = glm::length(direction);
	// A direction too short to normalise falls back to -Z instead of dividing by zero.
	const glm::vec3 unit = length > 1e-6f ? direction / length : glm::vec3(0.0f, 0.0f, -1.0f);
	return { unit * distance, distance };
}

}

namespace Zelvane::BulletInternal {

namespace {

	// Puts the caller's body filter on top of a Bullet result callback; rays, contacts and sweeps
	// share it. The base needsCollision is replaced and not called, so collision groups and masks
	// do not decide what a query sees.
	template<typename Callback>
	struct UserFiltered : Callback
	{
		template<typename... Args>
		explicit UserFiltered(const BodyUserFilter& filter, Args&&... args) : Callback(std::forward<Args>(args)...), Filter(filter) {}

		bool needsCollision(btBroadphaseProxy* proxy) const override
		{
			const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
			const BodyRecord* record = RecordOf(object);
			// Objects without a record are refused even when there is no filter. Code that reads
			// the results relies on this: it uses RecordOf without a null check.
			return record && (!Filter || Filter(record->UserData));
		}

		// Held by reference, so the filter must outlive the callback; each callback here is a
		// local of the function that was given the filter.
		const BodyUserFilter& Filter;
	};

	struct RayCandidate
	{
		float Fraction;
		const btCollisionObject* Object;
		btVector3 Normal;
	};

	// Every front-face hit of a ray. Bullet reports a ray that starts inside a convex shape
	// at fraction 0; that is the inside, not a surface, so it is dropped.
	struct RayCollector : btCollisionWorld::RayResultCallback
	{
		RayCollector(const btVector3& from, const btVector3& to, bool all) : From(from), To(to), All(all)
		{
			m_flags = btTriangleRaycastCallback::kF_FilterBackfaces | btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
		}

		btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
		{
			const btCollisionObject* object = result.m_collisionObject;
			// The normal may arrive in the body's own space; it has to be turned to world space
			// before it is compared with the world-space ray.
			const btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal : object->getWorldTransform().getBasis() * result.m_hitNormalLocal;
			// A normal along the ray, or square to it, is not a front face. Returning the
			// unchanged fraction keeps the search range as it was.
			if (normal.dot(To - From) >= 0.0f)
				return m_closestHitFraction;
			if (object->getCollisionShape()->isConvex() && result.m_hitFraction <= 0.0f)
				return m_closestHitFraction;
			// With All set the closest fraction is left alone, so Bullet goes on reporting farther
			// hits, and one mesh body can add several. Otherwise each accepted hit shortens the
			// search and Hits holds at most one entry.
			if (All)
				Hits.push_back({ float(result.m_hitFraction), object, normal });
			else if (Hits.empty() || result.m_hitFraction < Hits[0].Fraction)
				Hits.assign(1, { float(result.m_hitFraction), object, normal });
			m_collisionObject = object;
			if (!All)
				m_closestHitFraction = result.m_hitFraction;
			return m_closestHitFraction;
		}

		btVector3 From;
		btVector3 To;
		bool All;
		std::vector<RayCandidate> Hits;
	};

	struct ContactCollector : btCollisionWorld::ContactResultCallback
	{
		btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int, const btCollisionObjectWrapper* b, int, int) override
		{
			if (point.getDistance() > 0.0f)
				return 0.0f;
			// Bullet may pass the query sphere on either side. Its normal points from B towards A,
			// so it is flipped when the query is B, to lead out of the other body in both cases.
			const bool queryIsA = a->getCollisionObject() == Query;
			Contacts.push_back({ queryIsA ? b->getCollisionObject() : a->getCollisionObject(), point.getDistance(),
				queryIsA ? point.getPositionWorldOnB() : point.getPositionWorldOnA(),
				queryIsA ? point.m_normalWorldOnB : -point.m_normalWorldOnB });
			return 0.0f;
		}

		struct Contact
		{
			const btCollisionObject* Object;
			// Zero when just touching and negative when overlapping, so the smallest value is the
			// deepest contact: -0.3 is deeper than -0.1.
			float Distance;
			btVector3 PointOnBody; // on the other body
			btVector3 Normal;      // out of the other body, towards the query
		};
		// Must be set before the contact test, as it is how a result's two sides are told apart.
		const btCollisionObject* Query = nullptr;
		std::vector<Contact> Contacts;
	};

	RaycastHit MakeHit(const RayCandidate& candidate, const glm::vec3& origin, const RayVector& ray)
	{
		RaycastHit hit;
		hit.EntityID = RecordOf(candidate.Object)->UserData;
		// The fraction counts along the whole ray: 0.25 of a ray 40 long is a point 10 from the
		// origin.
		hit.Point = origin + ray.Vector * candidate.Fraction;
		hit.Normal = glm::normalize(ToGlm(candidate.Normal));
		hit.Distance = candidate.Fraction * ray.Distance;
		return hit;
	}

	// Tests a sphere that is never added to the world. The contacts point at the other bodies
	// only, so they stay usable after the local query object is gone; one body may appear in
	// several of them.
	std::vector<ContactCollector::Contact> Overlaps(const btDiscreteDynamicsWorld& world, btSphereShape& sphere, const glm::vec3& centre, const BodyUserFilter& filter)
	{
		btCollisionObject query;
		query.setCollisionShape(&sphere);
		query.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(centre)));
		UserFiltered<ContactCollector> collector(filter);
		collector.Query = &query;
		const_cast<btDiscreteDynamicsWorld&>(world).contactTest(&query, collector);
		return std::move(collector.Contacts);
	}

}

bool BulletPhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& hit, const BodyUserFilter& filter) const
{
	const RayVector ray = MakeRayVector(direction, maxDistance);
	UserFiltered<RayCollector> collector(filter, ToBt(origin), ToBt(origin + ray.Vector), false);
	m_World.rayTest(collector.From, collector.To, collector);
	// On a miss the caller's hit is left untouched.
	if (collector.Hits.empty())
		return false;
	hit = MakeHit(collector.Hits[0], origin, ray);
	return true;
}

uint32_t BulletPhysicsWorld::RaycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, std::vector<RaycastHit>& hits, const BodyUserFilter& filter) const
{
	hits.clear();
	const RayVector ray = MakeRayVector(direction, maxDistance);
	UserFiltered<RayCollector> collector(filter, ToBt(origin), ToBt(origin + ray.Vector), true);
	m_World.rayTest(collector.From, collector.To, collector);
	// Bullet reports hits in no useful order, so they are sorted nearest first; hits at equal
	// fractions may come in either order.
	std::sort(collector.Hits.begin(), collector.Hits.end(), [](const RayCandidate& a, const RayCandidate& b) { return a.Fraction < b.Fraction; });
	for (const RayCandidate& candidate : collector.Hits)
		hits.push_back(MakeHit(candidate, origin, ray));
	return uint32_t(hits.size());
}

bool BulletPhysicsWorld::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance, RaycastHit& hit, const BodyUserFilter& filter) const
{
	// Written this way round so that a NaN radius is refused along with zero and negative ones.
	if (!(radius > 0.0f))
		return false;
	const RayVector ray = MakeRayVector(direction, maxDistance);
	btSphereShape sphere(radius);
	// Bodies the sphere already overlaps come first, the deepest of them.
	std::vector<ContactCollector::Contact> overlaps = Overlaps(m_World, sphere, origin, filter);
	if (!overlaps.empty())
	{
		const auto deepest = std::min_element(overlaps.begin(), overlaps.end(), [](const auto& a, const auto& b) { return a.Distance < b.Distance; });
		hit.EntityID = RecordOf(deepest->Object)->UserData;
		hit.Point = ToGlm(deepest->PointOnBody);
		hit.Normal = glm::normalize(ToGlm(deepest->Normal));
		hit.Distance = 0.0f;
		return true;
	}
	const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
	const btTransform to(btQuaternion::getIdentity(), ToBt(origin + ray.Vector));
	// Both transforms have the same rotation, so the sphere only slides. The closest-hit callback
	// keeps just the first body met.
	UserFiltered<btCollisionWorld::ClosestConvexResultCallback> callback(filter, from.getOrigin(), to.getOrigin());
	m_World.convexSweepTest(&sphere, from, to, callback);
	if (!callback.hasHit())
		return false;
	hit.EntityID = RecordOf(callback.m_hitCollisionObject)->UserData;
	hit.Point = ToGlm(callback.m_hitPointWorld);
	hit.Normal = glm::normalize(ToGlm(callback.m_hitNormalWorld));
	// This is how far the sphere's centre travels before contact, not the distance from the origin
	// to the hit point: fraction 0.4 of a cast of 20 gives 8.
	hit.Distance = float(callback.m_closestHitFraction) * ray.Distance;
	return true;
}

uint32_t BulletPhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, std::vector<uint64_t>& userData, const BodyUserFilter& filter) const
{
	userData.clear();
	if (!(radius > 0.0f))
		return 0;
	btSphereShape sphere(radius);
	// Repeats are found by body, not by user data, so two bodies that carry the same user data are
	// both listed.
	std::vector<const btCollisionObject*> seen;
	for (const ContactCollector::Contact& contact : Overlaps(m_World, sphere, center, filter))
		if (std::find(seen.begin(), seen.end(), contact.Object) == seen.end())
		{
			seen.push_back(contact.Object);
			userData.push_back(RecordOf(contact.Object)->UserData);
		}
	return uint32_t(userData.size());
}

}
