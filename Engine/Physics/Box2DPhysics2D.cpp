// The 2D physics backend on Box2D 2.4.1. Box2D stays inside this file: the scene sees only the
// ids and operations of Physics2D.h, so a later Box2D can replace this file alone.
//
// What 2.4.1 lacks is built here: generation-checked 64-bit ids, begin/end event arrays filled
// by a contact listener during the step, capsules (a box and two circles on one body, counted as
// one shape in events), sub-steps (n steps of dt/n), ray casts that filter by category and mask,
// and exact circle overlaps.
//
// Event policy: a step reports each shape pair at most once, as it touches or stops touching
// over the whole step; a body disabled or retyped between steps ends its contacts with that
// step, while a destroyed body reports nothing, as Box2D 3 reports no end event for a destroyed
// shape; a sensor does not detect another sensor.
#include "Physics/Physics2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

namespace Zelvane {

namespace {

	constexpr int VelocityIterations = 8;
	constexpr int PositionIterations = 3;
	constexpr float LinearSlop = b2_linearSlop;

	b2Vec2 ToB2(glm::vec2 v) { return { v.x, v.y }; }
	glm::vec2 ToGlm(const b2Vec2& v) { return { v.x, v.y }; }

	b2BodyType ToB2(Body2DType type)
	{
		switch (type)
		{
		case Body2DType::Dynamic: return b2_dynamicBody;
		case Body2DType::Kinematic: return b2_kinematicBody;
		default: return b2_staticBody;
		}
	}

	float Cross(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

	// The convex hull, counter-clockwise, without duplicate or collinear points (within the
	// linear slop); fewer than three points when the outline encloses no area.
	int ComputeHull(std::span<const glm::vec2> input, glm::vec2 (&hull)[Shape2DGeometry::MaxPolygonPoints])
	{
		if (input.size() < 3 || input.size() > Shape2DGeometry::MaxPolygonPoints)
			return 0;
		std::array<glm::vec2, Shape2DGeometry::MaxPolygonPoints> points;
		size_t count = 0;
		for (glm::vec2 p : input)
		{
			if (!std::isfinite(p.x) || !std::isfinite(p.y))
				return 0;
			const bool duplicate = std::any_of(points.begin(), points.begin() + count, [&](glm::vec2 q) {
				const glm::vec2 d = p - q;
				return glm::dot(d, d) < 0.25f * LinearSlop * LinearSlop;
			});
			if (!duplicate)
				points[count++] = p;
		}
		// At most eight points: an insertion sort by x, then y.
		for (size_t i = 1; i < count; ++i)
		{
			for (size_t j = i; j > 0 && (points[j].x < points[j - 1].x || (points[j].x == points[j - 1].x && points[j].y < points[j - 1].y)); --j)
				std::swap(points[j], points[j - 1]);
		}

		// Andrew's monotone chain.
		std::array<glm::vec2, 2 * Shape2DGeometry::MaxPolygonPoints> chain;
		int n = 0;
		for (size_t i = 0; i < count; ++i)
		{
			while (n >= 2 && Cross(chain[n - 1] - chain[n - 2], points[i] - chain[n - 2]) <= 0.0f)
				--n;
			chain[n++] = points[i];
		}
		for (size_t i = count - 1, lower = n + 1; i-- > 0;)
		{
			while (n >= int(lower) && Cross(chain[n - 1] - chain[n - 2], points[i] - chain[n - 2]) <= 0.0f)
				--n;
			chain[n++] = points[i];
		}
		n = std::max(n - 1, 0); // the last point repeats the first

		// Drop points within the slop of the line through their neighbours.
		bool removed = true;
		while (removed && n >= 3)
		{
			removed = false;
			for (int i = 0; i < n; ++i)
			{
				const glm::vec2 prev = chain[(i + n - 1) % n], next = chain[(i + 1) % n];
				const glm::vec2 edge = next - prev;
				const float length = glm::length(edge);
				if (length <= 0.0f || std::abs(Cross(edge, chain[i] - prev)) / length < LinearSlop)
				{
					std::copy(chain.begin() + i + 1, chain.begin() + n, chain.begin() + i);
					--n;
					removed = true;
					break;
				}
			}
		}
		if (n < 3)
			return 0;
		std::copy(chain.begin(), chain.begin() + n, hull);
		return n;
	}

	enum class ObjectKind : uint8_t { Free, Body, Shape, Joint };

	// One shape as the scene sees it: one fixture, or three for a capsule.
	struct ShapeRecord
	{
		uint64_t Id = 0;
		uint64_t Body = 0;
		uint64_t UserData = 0;
		std::array<b2Fixture*, 3> Fixtures{};
		int FixtureCount = 0;
		bool IsSensor = false;
		Shape2DGeometry Geometry;
		// Only for shapes of several fixtures: how many fixture pairs touch each other shape, so
		// that one shape pair begins and ends once.
		std::vector<std::pair<uint64_t, int>> Touching;

		bool IsCompound() const { return FixtureCount > 1; }
	};

	ShapeRecord* RecordOf(b2Fixture* fixture)
	{
		return reinterpret_cast<ShapeRecord*>(fixture->GetUserData().pointer);
	}

	// Returns the pair's touch count after the change.
	int CountTouch(ShapeRecord& owner, uint64_t other, int delta)
	{
		auto entry = std::find_if(owner.Touching.begin(), owner.Touching.end(), [&](const auto& e) { return e.first == other; });
		if (entry == owner.Touching.end())
		{
			if (delta < 0)
				return 0;
			owner.Touching.emplace_back(other, delta);
			return delta;
		}
		entry->second += delta;
		const int count = entry->second;
		if (count <= 0)
		{
			*entry = owner.Touching.back();
			owner.Touching.pop_back();
		}
		return count;
	}

	// A shape pair that began or stopped touching. Sensor pairs are (sensor, visitor); contact
	// pairs keep the order Box2D gave.
	struct TouchChange
	{
		uint64_t ShapeA = 0;
		uint64_t ShapeB = 0;
		bool Sensor = false;
		bool Begin = false;
		uint32_t Order = 0;

		std::tuple<bool, uint64_t, uint64_t> Pair() const
		{
			return Sensor || ShapeA < ShapeB ? std::tuple(Sensor, ShapeA, ShapeB) : std::tuple(Sensor, ShapeB, ShapeA);
		}
	};

	// Box2D reports every touch change of every sub-step, and ends contacts outside a step when a
	// body is disabled or retyped. The changes are gathered until the end of the next step, which
	// hands out at most one event per pair: the difference between its state before and after.
	struct WorldEvents
	{
		std::vector<ShapePair2D> SensorBegin, SensorEnd, ContactBegin, ContactEnd;
		std::vector<TouchChange> Changes;
		std::vector<TouchChange> Net; // one per changed pair, by the order of its first change

		void Record(uint64_t a, uint64_t b, bool sensor, bool begin)
		{
			Changes.push_back({ a, b, sensor, begin, uint32_t(Changes.size()) });
		}

		void Resolve()
		{
			SensorBegin.clear();
			SensorEnd.clear();
			ContactBegin.clear();
			ContactEnd.clear();
			Net.clear();
			std::sort(Changes.begin(), Changes.end(), [](const TouchChange& x, const TouchChange& y) {
				return std::tuple(x.Pair(), x.Order) < std::tuple(y.Pair(), y.Order);
			});
			for (size_t first = 0; first < Changes.size();)
			{
				size_t last = first;
				while (last + 1 < Changes.size() && Changes[last + 1].Pair() == Changes[first].Pair())
					++last;
				// Touching before the step when the first change ended it; after, when the last began it.
				if (Changes[first].Begin == Changes[last].Begin)
				{
					TouchChange net = Changes[last];
					net.Order = Changes[first].Order;
					Net.push_back(net);
				}
				first = last + 1;
			}
			std::sort(Net.begin(), Net.end(), [](const TouchChange& x, const TouchChange& y) { return x.Order < y.Order; });
			for (const TouchChange& change : Net)
			{
				auto& events = change.Sensor ? (change.Begin ? SensorBegin : SensorEnd) : (change.Begin ? ContactBegin : ContactEnd);
				events.push_back({ change.ShapeA, change.ShapeB });
			}
			Changes.clear();
		}
	};

	class Box2DBackend;

	class WorldListener : public b2ContactListener, public b2DestructionListener
	{
	public:
		WorldListener(Box2DBackend& owner, WorldEvents& events) : m_Owner(owner), m_Events(events) {}

		void BeginContact(b2Contact* contact) override { Record(contact, +1); }
		void EndContact(b2Contact* contact) override { Record(contact, -1); }
		void SayGoodbye(b2Joint* joint) override;
		void SayGoodbye(b2Fixture*) override {}

		// While set, ended contacts are not events: a destroyed shape reports nothing.
		bool Silent = false;

	private:
		void Record(b2Contact* contact, int delta)
		{
			b2Fixture* fixtureA = contact->GetFixtureA();
			b2Fixture* fixtureB = contact->GetFixtureB();
			const bool sensorA = fixtureA->IsSensor(), sensorB = fixtureB->IsSensor();
			if (sensorA && sensorB)
				return;
			ShapeRecord* a = RecordOf(fixtureA);
			ShapeRecord* b = RecordOf(fixtureB);
			if (a->IsCompound() || b->IsCompound())
			{
				ShapeRecord* owner = !b->IsCompound() || (a->IsCompound() && a->Id < b->Id) ? a : b;
				const int count = CountTouch(*owner, owner == a ? b->Id : a->Id, delta);
				// Only the first fixture pair to touch and the last to part count.
				if ((delta > 0 && count != 1) || (delta < 0 && count != 0))
					return;
			}
			if (Silent)
				return;
			if (sensorA || sensorB)
				m_Events.Record(sensorA ? a->Id : b->Id, sensorA ? b->Id : a->Id, true, delta > 0);
			else
				m_Events.Record(a->Id, b->Id, false, delta > 0);
		}

		Box2DBackend& m_Owner;
		WorldEvents& m_Events;
	};

	struct WorldSlot
	{
		uint16_t Generation = 0;
		std::unique_ptr<b2World> World;
		std::unique_ptr<WorldEvents> Events;
		std::unique_ptr<WorldListener> Listener;
	};

	struct ObjectSlot
	{
		uint32_t Generation = 1;
		ObjectKind Kind = ObjectKind::Free;
		uint16_t World = 0; // slot index
		b2Body* Body = nullptr;
		b2Joint* Joint = nullptr;
		std::unique_ptr<ShapeRecord> Shape;
		uint64_t UserData = 0; // bodies
	};

	class Box2DBackend final : public Physics2DBackend
	{
	public:
		// Worlds.

		uint32_t CreateWorld(glm::vec2 gravity) override
		{
			size_t index = 0;
			while (index < m_Worlds.size() && m_Worlds[index].World)
				++index;
			if (index >= 0xFFFF)
				return 0;
			if (index == m_Worlds.size())
				m_Worlds.emplace_back();
			WorldSlot& slot = m_Worlds[index];
			slot.Generation = uint16_t(slot.Generation + 1 == 0 ? 1 : slot.Generation + 1);
			slot.World = std::make_unique<b2World>(ToB2(gravity));
			slot.Events = std::make_unique<WorldEvents>();
			slot.Listener = std::make_unique<WorldListener>(*this, *slot.Events);
			slot.World->SetContactListener(slot.Listener.get());
			slot.World->SetDestructionListener(slot.Listener.get());
			// Forces act over every sub-step of a step; they are cleared after the last.
			slot.World->SetAutoClearForces(false);
			return (uint32_t(slot.Generation) << 16) | uint32_t(index + 1);
		}

		void DestroyWorld(uint32_t world) override
		{
			WorldSlot* slot = FindWorld(world);
			if (!slot || slot->World->IsLocked())
				return;
			const uint16_t index = uint16_t((world & 0xFFFF) - 1);
			for (uint32_t i = 0; i < m_Objects.size(); ++i)
			{
				if (m_Objects[i].Kind != ObjectKind::Free && m_Objects[i].World == index)
					FreeObject(i);
			}
			// The world frees its bodies without calling the listeners.
			slot->World->SetContactListener(nullptr);
			slot->World->SetDestructionListener(nullptr);
			slot->World.reset();
			slot->Listener.reset();
			slot->Events.reset();
		}

		bool IsWorldValid(uint32_t world) const override { return FindWorld(world) != nullptr; }

		glm::vec2 GetGravity(uint32_t world) const override
		{
			const WorldSlot* slot = FindWorld(world);
			return slot ? ToGlm(slot->World->GetGravity()) : glm::vec2(0.0f);
		}

		void SetGravity(uint32_t world, glm::vec2 gravity) override
		{
			if (WorldSlot* slot = FindWorld(world))
				slot->World->SetGravity(ToB2(gravity));
		}

		void Step(uint32_t world, float dt, int subSteps) override
		{
			WorldSlot* slot = FindWorld(world);
			if (!slot || slot->World->IsLocked())
				return;
			subSteps = std::max(subSteps, 1);
			const float h = dt / float(subSteps);
			for (int i = 0; i < subSteps; ++i)
				slot->World->Step(h, VelocityIterations, PositionIterations);
			slot->World->ClearForces();
			slot->Events->Resolve();
		}

		Physics2DEvents GetEvents(uint32_t world) const override
		{
			const WorldSlot* slot = FindWorld(world);
			if (!slot)
				return {};
			const WorldEvents& events = *slot->Events;
			return { events.SensorBegin, events.SensorEnd, events.ContactBegin, events.ContactEnd };
		}

		void CastRay(uint32_t world, glm::vec2 origin, glm::vec2 translation, QueryFilter2D filter, RayCallback2D callback, void* context) const override
		{
			const WorldSlot* slot = FindWorld(world);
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
					if (!Passes(*fixture, Filter))
						return -1.0f;
					const ShapeRecord* record = RecordOf(fixture);
					const RayHit2D hit{ record->Id, Owner->GetBodyUserData(record->Body), fixture->IsSensor(), ToGlm(point), ToGlm(normal), fraction };
					return Callback(hit, Context);
				}
			} caster;
			caster.Owner = this;
			caster.Filter = filter;
			caster.Callback = callback;
			caster.Context = context;
			slot->World->RayCast(&caster, from, to);
		}

		RayHit2D CastRayClosest(uint32_t world, glm::vec2 origin, glm::vec2 translation, QueryFilter2D filter) const override
		{
			RayHit2D closest;
			CastRay(world, origin, translation, filter, [](const RayHit2D& hit, void* context) {
				if (hit.IsSensor)
					return -1.0f;
				*static_cast<RayHit2D*>(context) = hit;
				return hit.Fraction;
			}, &closest);
			return closest;
		}

		void OverlapCircle(uint32_t world, glm::vec2 center, float radius, QueryFilter2D filter, OverlapCallback2D callback, void* context) const override
		{
			const WorldSlot* slot = FindWorld(world);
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
					if (!b2TestOverlap(&Circle, 0, fixture->GetShape(), 0, identity, fixture->GetBody()->GetTransform()))
						return true;
					const ShapeRecord* record = RecordOf(fixture);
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

		// Bodies.

		uint64_t CreateBody(uint32_t world, const Body2DDef& def) override
		{
			WorldSlot* slot = FindWorld(world);
			if (!slot || slot->World->IsLocked())
				return 0;
			b2BodyDef bodyDef;
			bodyDef.type = ToB2(def.Type);
			bodyDef.position = ToB2(def.Position);
			bodyDef.angle = def.Angle;
			bodyDef.fixedRotation = def.FixedRotation;
			bodyDef.bullet = def.IsBullet;
			const auto [index, id] = AllocateObject(ObjectKind::Body, uint16_t((world & 0xFFFF) - 1));
			bodyDef.userData.pointer = uintptr_t(id);
			m_Objects[index].Body = slot->World->CreateBody(&bodyDef);
			m_Objects[index].UserData = def.UserData;
			return id;
		}

		void DestroyBody(uint64_t body) override
		{
			ObjectSlot* slot = Find(body, ObjectKind::Body);
			if (!slot || slot->Body->GetWorld()->IsLocked())
				return;
			b2Body* b2body = slot->Body;
			std::vector<ShapeRecord*>& records = m_Scratch;
			records.clear();
			for (b2Fixture* fixture = b2body->GetFixtureList(); fixture; fixture = fixture->GetNext())
			{
				ShapeRecord* record = RecordOf(fixture);
				if (std::find(records.begin(), records.end(), record) == records.end())
					records.push_back(record);
			}
			// Joints go through the destruction listener, contacts end without events.
			WorldListener& listener = *m_Worlds[slot->World].Listener;
			listener.Silent = true;
			b2body->GetWorld()->DestroyBody(b2body);
			listener.Silent = false;
			for (ShapeRecord* record : records)
				FreeObject(IndexOf(record->Id));
			FreeObject(IndexOf(body));
		}

		bool IsBodyValid(uint64_t body) const override { return Find(body, ObjectKind::Body) != nullptr; }

		uint64_t GetBodyUserData(uint64_t body) const override
		{
			const ObjectSlot* slot = Find(body, ObjectKind::Body);
			return slot ? slot->UserData : 0;
		}

		Body2DType GetBodyType(uint64_t body) const override
		{
			const b2Body* b = BodyOf(body);
			if (!b)
				return Body2DType::Static;
			switch (b->GetType())
			{
			case b2_dynamicBody: return Body2DType::Dynamic;
			case b2_kinematicBody: return Body2DType::Kinematic;
			default: return Body2DType::Static;
			}
		}

		void SetBodyType(uint64_t body, Body2DType type) override
		{
			b2Body* b = UnlockedBodyOf(body);
			if (!b)
				return;
			if (type == Body2DType::Dynamic && !CanRotate(*b))
				b->SetFixedRotation(true);
			b->SetType(ToB2(type));
		}

		glm::vec2 GetPosition(uint64_t body) const override
		{
			const b2Body* b = BodyOf(body);
			return b ? ToGlm(b->GetPosition()) : glm::vec2(0.0f);
		}

		float GetAngle(uint64_t body) const override
		{
			const b2Body* b = BodyOf(body);
			return b ? b->GetTransform().q.GetAngle() : 0.0f;
		}

		void SetTransform(uint64_t body, glm::vec2 position, float angle) override
		{
			b2Body* b = UnlockedBodyOf(body);
			if (!b)
				return;
			// Box2D's own angle is unwrapped and revolute joints measure from it: a wrapped angle
			// set over it would turn their limits by a full turn.
			const float current = b->GetAngle();
			const float unwrapped = current + Physics2D::WrapAngle(angle - current);
			if (ToGlm(b->GetPosition()) != position || unwrapped != current)
				b->SetTransform(ToB2(position), unwrapped);
		}

		glm::vec2 GetLinearVelocity(uint64_t body) const override
		{
			const b2Body* b = BodyOf(body);
			return b ? ToGlm(b->GetLinearVelocity()) : glm::vec2(0.0f);
		}

		// Setting the velocity a body already has changes nothing. 2.4.1 would still restart
		// the body's sleep timer, so a body whose velocity is pushed every step never sleeps.
		void SetLinearVelocity(uint64_t body, glm::vec2 velocity) override
		{
			b2Body* b = BodyOf(body);
			if (b && ToGlm(b->GetLinearVelocity()) != velocity)
				b->SetLinearVelocity(ToB2(velocity));
		}

		float GetAngularVelocity(uint64_t body) const override
		{
			const b2Body* b = BodyOf(body);
			return b ? b->GetAngularVelocity() : 0.0f;
		}

		void SetAngularVelocity(uint64_t body, float velocity) override
		{
			b2Body* b = BodyOf(body);
			if (b && b->GetAngularVelocity() != velocity)
				b->SetAngularVelocity(velocity);
		}

		float GetGravityScale(uint64_t body) const override
		{
			const b2Body* b = BodyOf(body);
			return b ? b->GetGravityScale() : 0.0f;
		}

		void SetGravityScale(uint64_t body, float scale) override
		{
			if (b2Body* b = BodyOf(body))
				b->SetGravityScale(scale);
		}

		bool IsAwake(uint64_t body) const override
		{
			const b2Body* b = BodyOf(body);
			return b && b->IsAwake();
		}

		void SetAwake(uint64_t body, bool awake) override
		{
			if (b2Body* b = BodyOf(body))
				b->SetAwake(awake);
		}

		bool IsEnabled(uint64_t body) const override
		{
			const b2Body* b = BodyOf(body);
			return b && b->IsEnabled();
		}

		void SetEnabled(uint64_t body, bool enabled) override
		{
			if (b2Body* b = UnlockedBodyOf(body))
				b->SetEnabled(enabled);
		}

		bool IsFixedRotation(uint64_t body) const override
		{
			const b2Body* b = BodyOf(body);
			return b && b->IsFixedRotation();
		}

		void SetFixedRotation(uint64_t body, bool fixed) override
		{
			b2Body* b = BodyOf(body);
			if (b && (fixed || b->GetType() != b2_dynamicBody || CanRotate(*b)))
				b->SetFixedRotation(fixed);
		}

		bool IsBullet(uint64_t body) const override
		{
			const b2Body* b = BodyOf(body);
			return b && b->IsBullet();
		}

		void SetBullet(uint64_t body, bool bullet) override
		{
			if (b2Body* b = BodyOf(body))
				b->SetBullet(bullet);
		}

		void ApplyForce(uint64_t body, glm::vec2 force, glm::vec2 point, bool wake) override
		{
			if (b2Body* b = BodyOf(body))
				b->ApplyForce(ToB2(force), ToB2(point), wake);
		}

		void ApplyForceToCenter(uint64_t body, glm::vec2 force, bool wake) override
		{
			if (b2Body* b = BodyOf(body))
				b->ApplyForceToCenter(ToB2(force), wake);
		}

		void ApplyLinearImpulse(uint64_t body, glm::vec2 impulse, glm::vec2 point, bool wake) override
		{
			if (b2Body* b = BodyOf(body))
				b->ApplyLinearImpulse(ToB2(impulse), ToB2(point), wake);
		}

		void ApplyLinearImpulseToCenter(uint64_t body, glm::vec2 impulse, bool wake) override
		{
			if (b2Body* b = BodyOf(body))
				b->ApplyLinearImpulseToCenter(ToB2(impulse), wake);
		}

		void ApplyTorque(uint64_t body, float torque, bool wake) override
		{
			if (b2Body* b = BodyOf(body))
				b->ApplyTorque(torque, wake);
		}

		// Shapes.

		uint64_t CreateBox(uint64_t body, const Shape2DDef& def, glm::vec2 halfExtents, glm::vec2 center, float angle) override
		{
			// An empty box has no area, and Box2D would give its body a NaN mass.
			if (!(halfExtents.x > 0.0f && halfExtents.y > 0.0f))
				return 0;
			const float c = std::cos(angle), s = std::sin(angle);
			glm::vec2 corners[4];
			const glm::vec2 local[4] = { { -halfExtents.x, -halfExtents.y }, { halfExtents.x, -halfExtents.y }, { halfExtents.x, halfExtents.y }, { -halfExtents.x, halfExtents.y } };
			for (int i = 0; i < 4; ++i)
				corners[i] = center + glm::vec2(c * local[i].x - s * local[i].y, s * local[i].x + c * local[i].y);
			return CreatePolygon(body, def, corners);
		}

		uint64_t CreateCircle(uint64_t body, const Shape2DDef& def, glm::vec2 center, float radius) override
		{
			b2Body* b = UnlockedBodyOf(body);
			if (!b)
				return 0;
			Shape2DGeometry geometry;
			geometry.Type = Shape2DType::Circle;
			geometry.Points[0] = center;
			geometry.Count = 1;
			geometry.Radius = radius;
			ShapeRecord& record = NewShape(body, def, geometry);
			AddFixture(record, *b, MakeCircle(center, radius), def, def.Density);
			return record.Id;
		}

		uint64_t CreatePolygon(uint64_t body, const Shape2DDef& def, std::span<const glm::vec2> points) override
		{
			b2Body* b = UnlockedBodyOf(body);
			if (!b)
				return 0;
			Shape2DGeometry geometry;
			geometry.Type = Shape2DType::Polygon;
			geometry.Count = ComputeHull(points, geometry.Points);
			if (geometry.Count < 3)
				return 0;
			b2Vec2 vertices[Shape2DGeometry::MaxPolygonPoints];
			for (int i = 0; i < geometry.Count; ++i)
				vertices[i] = ToB2(geometry.Points[i]);
			b2PolygonShape polygon;
			polygon.Set(vertices, geometry.Count);
			ShapeRecord& record = NewShape(body, def, geometry);
			AddFixture(record, *b, polygon, def, def.Density);
			return record.Id;
		}

		uint64_t CreateCapsule(uint64_t body, const Shape2DDef& def, glm::vec2 center1, glm::vec2 center2, float radius) override
		{
			b2Body* b = UnlockedBodyOf(body);
			if (!b || !(radius > 0.0f))
				return 0;
			const glm::vec2 axis = center2 - center1;
			const float halfLength = 0.5f * glm::length(axis);
			Shape2DGeometry geometry;
			geometry.Type = Shape2DType::Capsule;
			geometry.Points[0] = center1;
			geometry.Points[1] = center2;
			geometry.Count = 2;
			geometry.Radius = radius;
			ShapeRecord& record = NewShape(body, def, geometry);
			// The circles overlap the box by one circle's area in all; at half density each, the
			// three parts weigh what the capsule does.
			if (halfLength > 0.5f * LinearSlop)
			{
				b2PolygonShape box;
				box.SetAsBox(halfLength, radius, ToB2(0.5f * (center1 + center2)), std::atan2(axis.y, axis.x));
				AddFixture(record, *b, box, def, def.Density);
			}
			AddFixture(record, *b, MakeCircle(center1, radius), def, 0.5f * def.Density);
			AddFixture(record, *b, MakeCircle(center2, radius), def, 0.5f * def.Density);
			return record.Id;
		}

		uint64_t CreateSegment(uint64_t body, const Shape2DDef& def, glm::vec2 point1, glm::vec2 point2) override
		{
			b2Body* b = UnlockedBodyOf(body);
			if (!b || !(glm::length(point2 - point1) >= LinearSlop))
				return 0;
			Shape2DGeometry geometry;
			geometry.Type = Shape2DType::Segment;
			geometry.Points[0] = point1;
			geometry.Points[1] = point2;
			geometry.Count = 2;
			b2EdgeShape edge;
			edge.SetTwoSided(ToB2(point1), ToB2(point2));
			ShapeRecord& record = NewShape(body, def, geometry);
			AddFixture(record, *b, edge, def, 0.0f);
			return record.Id;
		}

		bool IsShapeValid(uint64_t shape) const override { return ShapeOf(shape) != nullptr; }

		uint64_t GetShapeUserData(uint64_t shape) const override
		{
			const ShapeRecord* record = ShapeOf(shape);
			return record ? record->UserData : 0;
		}

		uint64_t GetShapeBody(uint64_t shape) const override
		{
			const ShapeRecord* record = ShapeOf(shape);
			return record ? record->Body : 0;
		}

		bool IsShapeSensor(uint64_t shape) const override
		{
			const ShapeRecord* record = ShapeOf(shape);
			return record && record->IsSensor;
		}

		Shape2DGeometry GetShapeGeometry(uint64_t shape) const override
		{
			const ShapeRecord* record = ShapeOf(shape);
			return record ? record->Geometry : Shape2DGeometry{};
		}

		// Joints. Box2D 2.4.1 keeps a reference angle where Box2D 3 keeps frames: the bodies'
		// rest angle difference is frame A's angle minus frame B's.

		uint64_t CreateDistanceJoint(uint32_t world, const DistanceJoint2DDef& def) override
		{
			b2DistanceJointDef jointDef;
			if (!Prepare(world, def, jointDef, jointDef.localAnchorA, jointDef.localAnchorB))
				return 0;
			jointDef.length = std::max(def.Length, LinearSlop);
			if (def.EnableSpring)
			{
				b2LinearStiffness(jointDef.stiffness, jointDef.damping, def.Hertz, def.DampingRatio, jointDef.bodyA, jointDef.bodyB);
				jointDef.minLength = def.EnableLimit ? def.MinLength : 0.0f;
				jointDef.maxLength = def.EnableLimit ? def.MaxLength : FLT_MAX;
			}
			else
			{
				// 2.4.1 holds the length rigidly only when the range is closed.
				jointDef.minLength = jointDef.maxLength = jointDef.length;
			}
			return CreateJoint(world, jointDef);
		}

		uint64_t CreateRevoluteJoint(uint32_t world, const RevoluteJoint2DDef& def) override
		{
			b2RevoluteJointDef jointDef;
			if (!Prepare(world, def, jointDef, jointDef.localAnchorA, jointDef.localAnchorB))
				return 0;
			jointDef.referenceAngle = def.FrameA.Angle - def.FrameB.Angle;
			jointDef.enableLimit = def.EnableLimit;
			jointDef.lowerAngle = def.LowerAngle;
			jointDef.upperAngle = std::max(def.UpperAngle, def.LowerAngle);
			jointDef.enableMotor = def.EnableMotor;
			jointDef.motorSpeed = def.MotorSpeed;
			jointDef.maxMotorTorque = def.MaxMotorTorque;
			return CreateJoint(world, jointDef);
		}

		uint64_t CreatePrismaticJoint(uint32_t world, const PrismaticJoint2DDef& def) override
		{
			b2PrismaticJointDef jointDef;
			if (!Prepare(world, def, jointDef, jointDef.localAnchorA, jointDef.localAnchorB))
				return 0;
			jointDef.localAxisA.Set(std::cos(def.FrameA.Angle), std::sin(def.FrameA.Angle));
			jointDef.referenceAngle = def.FrameA.Angle - def.FrameB.Angle;
			jointDef.enableLimit = def.EnableLimit;
			jointDef.lowerTranslation = def.LowerTranslation;
			jointDef.upperTranslation = std::max(def.UpperTranslation, def.LowerTranslation);
			jointDef.enableMotor = def.EnableMotor;
			jointDef.motorSpeed = def.MotorSpeed;
			jointDef.maxMotorForce = def.MaxMotorForce;
			return CreateJoint(world, jointDef);
		}

		uint64_t CreateWeldJoint(uint32_t world, const WeldJoint2DDef& def) override
		{
			b2WeldJointDef jointDef;
			if (!Prepare(world, def, jointDef, jointDef.localAnchorA, jointDef.localAnchorB))
				return 0;
			jointDef.referenceAngle = def.FrameA.Angle - def.FrameB.Angle;
			// 2.4.1 softens only the angular part; the linear part stays rigid.
			if (def.AngularHertz > 0.0f)
				b2AngularStiffness(jointDef.stiffness, jointDef.damping, def.AngularHertz, def.AngularDampingRatio, jointDef.bodyA, jointDef.bodyB);
			return CreateJoint(world, jointDef);
		}

		bool IsJointValid(uint64_t joint) const override { return Find(joint, ObjectKind::Joint) != nullptr; }

		uint64_t GetJointBodyA(uint64_t joint) const override
		{
			const ObjectSlot* slot = Find(joint, ObjectKind::Joint);
			return slot ? uint64_t(slot->Joint->GetBodyA()->GetUserData().pointer) : 0;
		}

		uint64_t GetJointBodyB(uint64_t joint) const override
		{
			const ObjectSlot* slot = Find(joint, ObjectKind::Joint);
			return slot ? uint64_t(slot->Joint->GetBodyB()->GetUserData().pointer) : 0;
		}

		float GetDistanceJointLength(uint64_t joint) const override
		{
			const ObjectSlot* slot = Find(joint, ObjectKind::Joint);
			if (!slot || slot->Joint->GetType() != e_distanceJoint)
				return 0.0f;
			return static_cast<const b2DistanceJoint*>(slot->Joint)->GetLength();
		}

		void ForgetJoint(uint64_t joint)
		{
			if (Find(joint, ObjectKind::Joint))
				FreeObject(IndexOf(joint));
		}

	private:
		static bool Passes(const b2Fixture& fixture, const QueryFilter2D& filter)
		{
			const b2Filter& shapeFilter = fixture.GetFilterData();
			return (shapeFilter.categoryBits & filter.Mask) != 0 && (uint64_t(shapeFilter.maskBits) & filter.Category) != 0;
		}

		static b2CircleShape MakeCircle(glm::vec2 center, float radius)
		{
			b2CircleShape circle;
			circle.m_p = ToB2(center);
			circle.m_radius = radius;
			return circle;
		}

		static uint32_t IndexOf(uint64_t id) { return uint32_t(id & 0xFFFFFFFFu) - 1; }

		WorldSlot* FindWorld(uint32_t world)
		{
			const uint32_t index = (world & 0xFFFF) - 1;
			if (world == 0 || index >= m_Worlds.size() || !m_Worlds[index].World || m_Worlds[index].Generation != (world >> 16))
				return nullptr;
			return &m_Worlds[index];
		}
		const WorldSlot* FindWorld(uint32_t world) const { return const_cast<Box2DBackend*>(this)->FindWorld(world); }

		ObjectSlot* Find(uint64_t id, ObjectKind kind)
		{
			const uint32_t index = IndexOf(id);
			if (id == 0 || index >= m_Objects.size())
				return nullptr;
			ObjectSlot& slot = m_Objects[index];
			return slot.Kind == kind && slot.Generation == uint32_t(id >> 32) ? &slot : nullptr;
		}
		const ObjectSlot* Find(uint64_t id, ObjectKind kind) const { return const_cast<Box2DBackend*>(this)->Find(id, kind); }

		b2Body* BodyOf(uint64_t body) const
		{
			const ObjectSlot* slot = Find(body, ObjectKind::Body);
			return slot ? slot->Body : nullptr;
		}
		// Null also while the body's world steps: 2.4.1 forbids these changes then.
		b2Body* UnlockedBodyOf(uint64_t body) const
		{
			b2Body* b = BodyOf(body);
			return b && !b->GetWorld()->IsLocked() ? b : nullptr;
		}
		const ShapeRecord* ShapeOf(uint64_t shape) const
		{
			const ObjectSlot* slot = Find(shape, ObjectKind::Shape);
			return slot ? slot->Shape.get() : nullptr;
		}

		std::pair<uint32_t, uint64_t> AllocateObject(ObjectKind kind, uint16_t world)
		{
			uint32_t index;
			if (!m_FreeObjects.empty())
			{
				index = m_FreeObjects.back();
				m_FreeObjects.pop_back();
			}
			else
			{
				index = uint32_t(m_Objects.size());
				m_Objects.emplace_back();
			}
			ObjectSlot& slot = m_Objects[index];
			slot.Kind = kind;
			slot.World = world;
			return { index, (uint64_t(slot.Generation) << 32) | uint64_t(index + 1) };
		}

		void FreeObject(uint32_t index)
		{
			ObjectSlot& slot = m_Objects[index];
			slot.Kind = ObjectKind::Free;
			slot.Body = nullptr;
			slot.Joint = nullptr;
			slot.Shape.reset();
			slot.UserData = 0;
			if (++slot.Generation == 0)
				slot.Generation = 1;
			m_FreeObjects.push_back(index);
		}

		ShapeRecord& NewShape(uint64_t body, const Shape2DDef& def, const Shape2DGeometry& geometry)
		{
			const uint16_t world = Find(body, ObjectKind::Body)->World;
			const auto [index, id] = AllocateObject(ObjectKind::Shape, world);
			ObjectSlot& slot = m_Objects[index];
			slot.Shape = std::make_unique<ShapeRecord>();
			ShapeRecord& record = *slot.Shape;
			record.Id = id;
			record.Body = body;
			record.UserData = def.UserData;
			record.IsSensor = def.IsSensor;
			record.Geometry = geometry;
			return record;
		}

		// Box2D 2.4.1 centres a rotating dynamic body's inertia in floats and asserts that it stays
		// positive; mass far from the body's origin for its size cancels it out. Such a body keeps
		// a fixed rotation instead. The margin covers the rounding of Box2D's own sums.
		static bool CanRotate(const b2Body& body, const b2Shape* extra = nullptr, float extraDensity = 0.0f)
		{
			double mass = 0.0, x = 0.0, y = 0.0, inertia = 0.0;
			auto add = [&](const b2Shape& shape, float density) {
				if (!(density > 0.0f))
					return;
				b2MassData data;
				shape.ComputeMass(&data, density);
				mass += data.mass;
				x += double(data.mass) * data.center.x;
				y += double(data.mass) * data.center.y;
				inertia += data.I;
			};
			for (const b2Fixture* fixture = body.GetFixtureList(); fixture; fixture = fixture->GetNext())
				add(*fixture->GetShape(), fixture->GetDensity());
			if (extra)
				add(*extra, extraDensity);
			if (!(mass > 0.0))
				return true;
			const double centred = inertia - (x * x + y * y) / mass;
			return std::isfinite(centred) && centred > 1e-5 * inertia;
		}

		static void AddFixture(ShapeRecord& record, b2Body& body, const b2Shape& shape, const Shape2DDef& def, float density)
		{
			if (body.GetType() == b2_dynamicBody && !body.IsFixedRotation() && !CanRotate(body, &shape, density))
				body.SetFixedRotation(true);
			b2FixtureDef fixtureDef;
			fixtureDef.shape = &shape;
			fixtureDef.density = density;
			fixtureDef.friction = def.Friction;
			fixtureDef.restitution = def.Restitution;
			fixtureDef.isSensor = def.IsSensor;
			fixtureDef.userData.pointer = reinterpret_cast<uintptr_t>(&record);
			record.Fixtures[record.FixtureCount++] = body.CreateFixture(&fixtureDef);
		}

		template<typename Def>
		bool Prepare(uint32_t world, const Joint2DBaseDef& def, Def& jointDef, b2Vec2& anchorA, b2Vec2& anchorB)
		{
			WorldSlot* slot = FindWorld(world);
			b2Body* bodyA = BodyOf(def.BodyA);
			b2Body* bodyB = BodyOf(def.BodyB);
			if (!slot || slot->World->IsLocked() || !bodyA || !bodyB || bodyA == bodyB)
				return false;
			if (bodyA->GetWorld() != slot->World.get() || bodyB->GetWorld() != slot->World.get())
				return false;
			jointDef.bodyA = bodyA;
			jointDef.bodyB = bodyB;
			jointDef.collideConnected = def.CollideConnected;
			anchorA = ToB2(def.FrameA.Point);
			anchorB = ToB2(def.FrameB.Point);
			return true;
		}

		uint64_t CreateJoint(uint32_t world, b2JointDef& jointDef)
		{
			const auto [index, id] = AllocateObject(ObjectKind::Joint, uint16_t((world & 0xFFFF) - 1));
			jointDef.userData.pointer = uintptr_t(id);
			m_Objects[index].Joint = FindWorld(world)->World->CreateJoint(&jointDef);
			return id;
		}

		std::vector<WorldSlot> m_Worlds;
		std::vector<ObjectSlot> m_Objects;
		std::vector<uint32_t> m_FreeObjects;
		std::vector<ShapeRecord*> m_Scratch;
	};

	void WorldListener::SayGoodbye(b2Joint* joint)
	{
		m_Owner.ForgetJoint(uint64_t(joint->GetUserData().pointer));
	}

}

Physics2DBackend& Box2DPhysics2D()
{
	static Box2DBackend backend;
	return backend;
}

}
