// The scene's 2D physics: the world of a running scene, its bodies, shapes, joints and tile
// colliders, the fixed step with its collision events, and the 2D queries. Box2D is reached only
// through the Physics2D backend.
#include "SceneSystems/ScenePhysics2D.h"

#include "Core/Allocator.h"
#include "Core/Log.h"
#include "Core/Profiling.h"
#include "Scene/Components/RenderComponents.h"
#include "Scene/Entity.h"
#include "Scene/Hierarchy.h"
#include "SceneSystems/PhysicsInput.h"
#include "SceneSystems/ScenePhysics.h"
#include "SceneSystems/ScenePhysics3D.h"
#include "SceneSystems/TileColliders2D.h"
#include "Scene/TilemapGrid.h"
#include "Physics/Physics2D.h"
#include "Physics/PhysicsComponents2D.h"
#include "Physics/PhysicsComponents3D.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace Zelvane {

namespace {

	constexpr glm::vec2 DefaultGravity2D(0.0f, -9.8f);
	// Parts into which the solver divides one fixed step: a step of 0.02 s is solved as four of
	// 0.005 s.
	constexpr int SubSteps = 4;
	// Differences between a component and its body up to this size count as none in DoPhysics.
	constexpr float SyncTolerance = 1e-5f;
	// Keeps the length above 0 when both anchors of a distance joint coincide.
	constexpr float MinDistanceJointLength = 0.005f;

	// Any number but 1 and 2 becomes static, so an unknown value gives a body that stays where it
	// is.
	Body2DType BodyTypeOf(RigidbodyType type)
	{
		switch (type)
		{
		case 1: return Body2DType::Dynamic;
		case 2: return Body2DType::Kinematic;
		default: return Body2DType::Static;
		}
	}

	// Counter-clockwise, in radians: (1, 0) turned by pi / 2 gives (0, 1).
	glm::vec2 Rotate(float angle, glm::vec2 v)
	{
		const float c = std::cos(angle), s = std::sin(angle);
		return { c * v.x - s * v.y, s * v.x + c * v.y };
	}

	// The collider's surface, when its values are finite; densities and coefficients below 0 are 0.
	template<typename Collider>
	bool ShapeDefOf(PhysicsInput& input, const Collider& collider, uint64_t uuid, float density, Shape2DDef& def)
	{
		// Has to come before the clamping: NaN fails both comparisons in Clamp and would come out
		// as the maximum.
		if (!input.Finite("Density", density, "Friction", collider.Friction, "Restitution", collider.Restitution))
			return false;
		// The UUID travels with the shape; collision events read it back from there to find the
		// entity through EntityMap.
		def.UserData = uuid;
		def.Density = input.Density("Density", density);
		def.Friction = input.NonNegative("Friction", collider.Friction);
		def.Restitution = input.NonNegative("Restitution", collider.Restitution);
		def.IsSensor = collider.IsTrigger;
		return true;
	}

	float Length2D(PhysicsInput& input, const char* field, float value) { return input.Length(field, value, PhysicsLimits::MinLength2D); }

	// The points of a polygon or edge in the body's frame, when every one is finite.
	bool ShapePoints(PhysicsInput& input, glm::vec2 offset, const std::vector<glm::vec2>& points, glm::vec2 scale, glm::vec2* out)
	{
		// The caller provides room in out for every point. After a false result out may be partly
		// filled and must not be used.
		if (!input.Finite("Offset", offset))
			return false;
		for (size_t i = 0; i < points.size(); ++i)
		{
			if (!input.Finite("Points", points[i]))
				return false;
			// The offset is added before scaling, so both mirror together: offset 1 and point 2 at
			// scale -2 give -6.
			out[i] = input.Coordinates("Points", (offset + points[i]) * scale);
		}
		return true;
	}

	const std::string& NameOf(const EntityRegistry& registry, EntityId entity)
	{
		// Gives the returned reference a target that outlives the call when the entity has no
		// name.
		static const std::string none;
		const auto* name = registry.TryGet<NameComponent>(entity);
		return name ? name->Name : none;
	}

	Pose2D WorldPose2D(const TransformComponent& transform)
	{
		return DecomposeMatrix2D(transform.GetWorldTransform());
	}

	// The world pose, when the transform and what it inherits are finite.
	bool FinitePose2D(PhysicsInput& input, const TransformComponent& transform, Pose2D& pose)
	{
		// The local fields go first, so that the warning names the one at fault. The world pose is
		// checked as well, because a parent can bring in a bad value that the entity's own fields
		// do not show.
		if (!input.Finite("Translation", transform.Translation, "Rotation", transform.Rotation, "Scale", transform.Scale))
			return false;
		pose = WorldPose2D(transform);
		return input.Finite("world position", pose.Position, "world angle", pose.Angle, "world scale", pose.Scale);
	}

	// Entity::SetWorldTransform2D without the entity handle, for the per-step write-back; a null
	// angle keeps Rotation.z. The angle is the one DecomposeMatrix2D reads back: a mirror stays a
	// negative scale, and a transform whose own y axis points down (Scale.y or Rotation.x)
	// carries a half turn of its own. Rotation.z comes out within half a turn of 0.
	void WriteWorldPose2D(const EntityRegistry& registry, TransformComponent& transform, glm::vec2 position, const float* angle)
	{
		// No parent, a stale handle and a parent without a transform all count as no parent; local
		// and world are then the same.
		const TransformComponent* parent = nullptr;
		if (!IsNullEntity(transform.Parent) && registry.Valid(transform.Parent))
			parent = registry.TryGet<TransformComponent>(transform.Parent);
		// Scale.y = -1 with Rotation.x = 0 gives a negative product and thus a half turn. With
		// Rotation.x = pi as well, the two flips cancel and own is 0.
		const float own = transform.Scale.y * std::cos(transform.Rotation.x) < 0.0f ? glm::pi<float>() : 0.0f;
		if (!parent)
		{
			// Only x and y are written; z does not belong to the 2D simulation.
			transform.Translation.x = position.x;
			transform.Translation.y = position.y;
			if (angle)
				transform.Rotation.z = Physics2D::WrapAngle(*angle - own);
			return;
		}
		const glm::mat4 parentWorld = parent->GetWorldTransform();
		// The inverse takes the world point into the parent's frame: under a parent at x = 10 with
		// scale 2, world x = 14 becomes local x = 2.
		const glm::vec4 local = glm::inverse(parentWorld) * glm::vec4(position, transform.Translation.z, 1.0f);
		transform.Translation.x = local.x;
		transform.Translation.y = local.y;
		if (!angle)
			return;
		// Under a mirrored parent the entity turns the other way in the world.
		const Pose2D parentPose = DecomposeMatrix2D(parentWorld);
		// With own = 0, a parent at 30 degrees and a world angle of 90 give 60 locally; under a
		// mirrored parent the same angles give 30 - 90 = -60.
		transform.Rotation.z = Physics2D::WrapAngle(parentPose.Scale.x < 0.0f ? parentPose.Angle + own - *angle : *angle - parentPose.Angle - own);
	}

	// Each enabled collider is built independently, so a refused one leaves out only itself.
	// RuntimeShape is written only for a shape that was made; after a failure it keeps its earlier
	// value, so a rebuild has to zero it first.
	void CreateColliderShapes(Physics2DBackend& physics, const Scene& scene, EntityId entity, uint64_t body, uint64_t uuid, glm::vec2 scale)
	{
		const EntityRegistry& registry = scene.Registry;
		// Sizes take the scale's size; offsets and outlines its sign too, so that they mirror.
		const float sx = std::abs(scale.x), sy = std::abs(scale.y);
		// Shared by all colliders below. ShapeDefOf sets the same five fields each time it
		// succeeds, so nothing carries over from one collider to the next.
		Shape2DDef def;
		if (auto* box = registry.TryGet<BoxCollider2DComponent>(entity); box && box->Enabled)
		{
			PhysicsInput input(scene, entity, "box collider");
			if (ShapeDefOf(input, *box, uuid, box->Density, def) && input.Finite("Size", box->Size) && input.Finite("Offset", box->Offset))
			{
				// Unlike the capsule's, this Size is not divided by 2: Size 0.5 at scale 2 passes
				// 1 as the half extent.
				const glm::vec2 half = box->Size * glm::vec2(sx, sy);
				const glm::vec2 center = input.Coordinates("Offset", box->Offset * scale);
				if (uint64_t shape = physics.CreateBox(body, def, { Length2D(input, "Size", half.x), Length2D(input, "Size", half.y) }, center, 0.0f))
					box->RuntimeShape = shape;
			}
		}
		if (auto* circle = registry.TryGet<CircleCollider2DComponent>(entity); circle && circle->Enabled)
		{
			PhysicsInput input(scene, entity, "circle collider");
			// The offset is not scaled.
			if (ShapeDefOf(input, *circle, uuid, circle->Density, def) && input.Finite("Radius", circle->Radius) && input.Finite("Offset", circle->Offset))
			{
				// The radius follows the x scale alone: 0.5 at scale (2, 3) becomes 1.
				if (uint64_t shape = physics.CreateCircle(body, def, input.Coordinates("Offset", circle->Offset), Length2D(input, "Radius", circle->Radius * sx)))
					circle->RuntimeShape = shape;
			}
		}
		// An outline with fewer than 3 points gets no shape, and no warning either.
		if (auto* polygon = registry.TryGet<PolygonCollider2DComponent>(entity); polygon && polygon->Enabled && polygon->Points.size() >= 3)
		{
			PhysicsInput input(scene, entity, "polygon collider");
			glm::vec2 points[Shape2DGeometry::MaxPolygonPoints];
			const size_t count = polygon->Points.size();
			// The buffer has a fixed size, so the count is tested before ShapePoints writes into
			// it.
			if (count > size_t(Shape2DGeometry::MaxPolygonPoints))
			{
				ZV_CORE_WARN("[Physics] The polygon collider of '{0}' has {1} points, more than the {2} a polygon can take; it gets no shape.",
					NameOf(registry, entity), count, Shape2DGeometry::MaxPolygonPoints);
			}
			else if (ShapeDefOf(input, *polygon, uuid, polygon->Density, def) && ShapePoints(input, polygon->Offset, polygon->Points, scale, points))
			{
				if (uint64_t shape = physics.CreatePolygon(body, def, std::span(points, count)))
					polygon->RuntimeShape = shape;
				else
					ZV_CORE_WARN("[Physics] The polygon collider of '{0}' encloses no area (its points are repeated or on one line); it gets no shape.", NameOf(registry, entity));
			}
		}
		if (auto* capsule = registry.TryGet<CapsuleCollider2DComponent>(entity); capsule && capsule->Enabled)
		{
			PhysicsInput input(scene, entity, "capsule collider");
			if (ShapeDefOf(input, *capsule, uuid, capsule->Density, def) && input.Finite("Size", capsule->Size) && input.Finite("Offset", capsule->Offset))
			{
				// Size (1, 3) at scale 1 and Direction 0 gives hw = 0.5 and hh = 1.5: radius 0.5
				// with end points 1 above and below the centre, which is 3 from tip to tip.
				const float hw = capsule->Size.x * sx / 2.0f;
				const float hh = capsule->Size.y * sy / 2.0f;
				const glm::vec2 c = input.Coordinates("Offset", capsule->Offset * scale);
				float radius;
				glm::vec2 half;
				if (capsule->Direction == 0)
				{
					radius = Length2D(input, "Size", hw);
					// The floor of 0.01 keeps the end points apart when the capsule is wider than
					// tall; what results is nearly a circle of radius hw.
					half = { 0.0f, Length2D(input, "Size", std::max(0.01f, hh - hw)) };
				}
				else
				{
					// Any Direction but 0 lies along x, with the roles of width and height
					// exchanged.
					radius = Length2D(input, "Size", hh);
					half = { Length2D(input, "Size", std::max(0.01f, hw - hh)), 0.0f };
				}
				if (uint64_t shape = physics.CreateCapsule(body, def, c - half, c + half, radius))
					capsule->RuntimeShape = shape;
			}
		}
		if (auto* edge = registry.TryGet<EdgeCollider2DComponent>(entity); edge && edge->Enabled && edge->Points.size() >= 2)
		{
			PhysicsInput input(scene, entity, "edge collider");
			// An edge has no limit on its points, so it takes a vector where the polygon has a
			// fixed buffer.
			std::vector<glm::vec2> points(edge->Points.size());
			// The density passed is 0, so an edge adds no mass to its body.
			if (ShapeDefOf(input, *edge, uuid, 0.0f, def) && ShapePoints(input, edge->Offset, edge->Points, scale, points.data()))
			{
				const size_t n = points.size();
				// Four points make 3 segments when open and 4 as a loop, where the modulo below
				// joins the last point to the first.
				const size_t segments = edge->Loop ? n : n - 1;
				uint64_t first = 0;
				for (size_t i = 0; i < segments; ++i)
				{
					const uint64_t shape = physics.CreateSegment(body, def, points[i], points[(i + 1) % n]);
					if (!first)
						first = shape;
				}
				// The component has room for one id, so the first segment made stands for the
				// whole edge; the others are reached only through the body.
				if (first)
					edge->RuntimeShape = first;
			}
		}
	}

	// The body of one entity and its collider shapes.
	void CreateBody2D(uint32_t world, const Entity& entity, Rigidbody2DComponent& rigidbody, const TransformComponent& transform)
	{
		Physics2DBackend& physics = Physics2D::Get();
		const Scene& scene = *entity.GetScene();
		PhysicsInput input(scene, entity.GetHandle(), "body");
		Pose2D pose;
		// The refused body keeps RuntimeBody at 0 if it had none, so AddNewRigidBodies tries it
		// again on later calls, without a second warning.
		if (!FinitePose2D(input, transform, pose))
			return;
		const uint64_t uuid = entity.GetUUID();

		Body2DDef def;
		def.Type = BodyTypeOf(rigidbody.Type);
		def.Position = pose.Position;
		def.Angle = pose.Angle;
		def.UserData = uuid;
		def.FixedRotation = rigidbody.FixedRotation;
		def.IsBullet = rigidbody.IsBullet;
		const uint64_t body = physics.CreateBody(world, def);
		rigidbody.RuntimeBody = body;
		// The body carries position and angle but no scale. The scale is built into the shapes
		// here, so a later change reaches them only when the body is recreated.
		if (body)
			CreateColliderShapes(physics, scene, entity.GetHandle(), body, uuid, pose.Scale);
	}

	// The body B of a joint and the pose it is measured from.
	struct JointTarget
	{
		uint64_t Body = 0;
		glm::vec2 Position = glm::vec2(0.0f);
		float Angle = 0.0f;
		const TransformComponent* Named = nullptr; // the connected entity's transform, when it names one
	};

	// Creates the joints of one world, one pass for each joint type. It has to run after the
	// bodies are made, since a joint refers to both of them by id. The ground id is held by
	// reference into the scene's state, so a ground body made here is found again by the next
	// builder for the same world.
	class JointBuilder
	{
	public:
		// only: the entities whose joints it builds (sorted), or null for every one.
		JointBuilder(Scene& scene, uint32_t world, const std::vector<EntityId>* only)
			: m_Scene(scene), m_World(world), m_Only(only), m_Physics(Physics2D::Get()), m_Ground(ScenePhysics::State(scene).Ground2D) {}

		// Each function below checks the component's numbers, looks up body B, fills the
		// definition, checks the derived frames and returns the joint's id, or 0 when none was
		// made.
		void Build()
		{
			Each<DistanceJoint2DComponent>("distance joint", [&](PhysicsInput& input, DistanceJoint2DComponent& joint, uint64_t bodyA, const TransformComponent& a) -> uint64_t {
				if (!input.Finite("LocalAnchorA", joint.LocalAnchorA, "LocalAnchorB", joint.LocalAnchorB, "Length", joint.Length, "Hertz", joint.Hertz,
						"DampingRatio", joint.DampingRatio, "MinLength", joint.MinLength, "MaxLength", joint.MaxLength))
					return 0;
				const JointTarget target = Target(joint.ConnectedBody);
				DistanceJoint2DDef def;
				// Bodies have no scale, so the anchor takes it on here: (0.5, 0) on an entity with
				// scale 4 lies 2 units from its centre.
				const glm::vec2 la = joint.LocalAnchorA * glm::vec2(a.Scale);
				const glm::vec2 wa = glm::vec2(a.Translation) + Rotate(a.Rotation.z, la);
				// With no connected entity, LocalAnchorB is taken as a point in the world.
				glm::vec2 wb = joint.LocalAnchorB;
				// Tests Named and not the body: a connected entity without a body still places the
				// anchor, although the ground then holds it.
				if (target.Named)
					wb = glm::vec2(target.Named->Translation) + Rotate(target.Named->Rotation.z, joint.LocalAnchorB * glm::vec2(target.Named->Scale));
				Frames(def, bodyA, target, la, wb, joint.CollideConnected);
				// AutoLength keeps the present distance: anchors at x = 1 and x = 4 on one height
				// give 3. Both choices are raised to the minimum.
				def.Length = std::max(joint.AutoLength ? glm::length(wb - wa) : joint.Length, MinDistanceJointLength);
				def.EnableSpring = joint.EnableSpring;
				def.Hertz = joint.Hertz;
				def.DampingRatio = joint.DampingRatio;
				def.EnableLimit = joint.EnableLimit;
				def.MinLength = joint.MinLength;
				def.MaxLength = joint.MaxLength;
				// Products and sums of finite values can still overflow, so the derived frames and
				// length are checked again before the backend gets them.
				return FiniteFrames(input, def) && input.Finite("Length", def.Length) ? m_Physics.CreateDistanceJoint(m_World, def) : 0;
			});
			Each<HingeJoint2DComponent>("hinge joint", [&](PhysicsInput& input, HingeJoint2DComponent& joint, uint64_t bodyA, const TransformComponent& a) -> uint64_t {
				if (!input.Finite("LocalAnchorA", joint.LocalAnchorA, "LowerAngle", joint.LowerAngle, "UpperAngle", joint.UpperAngle,
						"MotorSpeed", joint.MotorSpeed, "MaxMotorTorque", joint.MaxMotorTorque))
					return 0;
				const JointTarget target = Target(joint.ConnectedBody);
				RevoluteJoint2DDef def;
				const glm::vec2 la = joint.LocalAnchorA * glm::vec2(a.Scale);
				// This joint has one anchor, on A. Its world point also serves for B, so both
				// frames start at the same place and nothing is pulled together.
				Frames(def, bodyA, target, la, WorldAnchor(a, la), joint.CollideConnected);
				def.EnableLimit = joint.EnableLimit;
				def.LowerAngle = joint.LowerAngle;
				def.UpperAngle = joint.UpperAngle;
				def.EnableMotor = joint.EnableMotor;
				def.MaxMotorTorque = joint.MaxMotorTorque;
				def.MotorSpeed = joint.MotorSpeed;
				return FiniteFrames(input, def) ? m_Physics.CreateRevoluteJoint(m_World, def) : 0;
			});
			Each<SliderJoint2DComponent>("slider joint", [&](PhysicsInput& input, SliderJoint2DComponent& joint, uint64_t bodyA, const TransformComponent& a) -> uint64_t {
				if (!input.Finite("LocalAnchorA", joint.LocalAnchorA, "Axis", joint.Axis, "LowerTranslation", joint.LowerTranslation,
						"UpperTranslation", joint.UpperTranslation, "MotorSpeed", joint.MotorSpeed, "MaxMotorForce", joint.MaxMotorForce))
					return 0;
				const JointTarget target = Target(joint.ConnectedBody);
				PrismaticJoint2DDef def;
				const glm::vec2 la = joint.LocalAnchorA * glm::vec2(a.Scale);
				// The axis needs no unit length: (0, 2) gives pi / 2, and (0, 0) gives 0, the x
				// axis.
				const float t = std::atan2(joint.Axis.y, joint.Axis.x);
				Frames(def, bodyA, target, la, WorldAnchor(a, la), joint.CollideConnected);
				def.FrameA.Angle = t;
				// Both frames have to point the same way in the world. With A at 30 degrees, the
				// axis at 90 and B at 10, the frame on B gets 110, and each side comes to 120.
				def.FrameB.Angle = a.Rotation.z + t - target.Angle;
				def.EnableLimit = joint.EnableLimit;
				def.LowerTranslation = joint.LowerTranslation;
				def.UpperTranslation = joint.UpperTranslation;
				def.EnableMotor = joint.EnableMotor;
				def.MaxMotorForce = joint.MaxMotorForce;
				def.MotorSpeed = joint.MotorSpeed;
				return FiniteFrames(input, def) ? m_Physics.CreatePrismaticJoint(m_World, def) : 0;
			});
			Each<WeldJoint2DComponent>("weld joint", [&](PhysicsInput& input, WeldJoint2DComponent& joint, uint64_t bodyA, const TransformComponent& a) -> uint64_t {
				if (!input.Finite("LocalAnchorA", joint.LocalAnchorA, "LinearHertz", joint.LinearHertz, "AngularHertz", joint.AngularHertz,
						"LinearDampingRatio", joint.LinearDampingRatio, "AngularDampingRatio", joint.AngularDampingRatio))
					return 0;
				const JointTarget target = Target(joint.ConnectedBody);
				WeldJoint2DDef def;
				const glm::vec2 la = joint.LocalAnchorA * glm::vec2(a.Scale);
				Frames(def, bodyA, target, la, WorldAnchor(a, la), joint.CollideConnected);
				// Stores the present turn of A relative to B, so the weld holds that angle: A at
				// 50 degrees and B at 20 give 30.
				def.FrameB.Angle = a.Rotation.z - target.Angle;
				def.LinearHertz = joint.LinearHertz;
				def.AngularHertz = joint.AngularHertz;
				def.LinearDampingRatio = joint.LinearDampingRatio;
				def.AngularDampingRatio = joint.AngularDampingRatio;
				return FiniteFrames(input, def) ? m_Physics.CreateWeldJoint(m_World, def) : 0;
			});
		}

	private:
		template<typename Joint, typename Make>
		void Each(const char* part, Make&& make)
		{
			EntityRegistry& registry = m_Scene.Registry;
			for (EntityId entity : registry.ViewOf<Joint, Rigidbody2DComponent, TransformComponent>())
			{
				const uint64_t body = registry.Get<Rigidbody2DComponent>(entity).RuntimeBody;
				Joint& joint = registry.Get<Joint>(entity);
				// A body of 0 was refused, disabled or never made, and leaves the joint nothing to
				// hold on to.
				if (!joint.Enabled || body == 0 || !ScenePhysics::Selected(m_Only, entity))
					continue;
				PhysicsInput input(m_Scene, entity, part);
				// A refused joint leaves RuntimeJoint as it was.
				if (const uint64_t id = make(input, joint, body, registry.Get<TransformComponent>(entity)))
					joint.RuntimeJoint = id;
			}
		}

		// The frames also carry the transforms the joint was placed from.
		static bool FiniteFrames(PhysicsInput& input, const Joint2DBaseDef& def)
		{
			return input.Finite("anchor on A", def.FrameA.Point, "angle on A", def.FrameA.Angle, "anchor on B", def.FrameB.Point, "angle on B", def.FrameB.Angle);
		}

		static glm::vec2 WorldAnchor(const TransformComponent& a, glm::vec2 localAnchor)
		{
			return glm::vec2(a.Translation) + Rotate(a.Rotation.z, localAnchor);
		}

		// Has three outcomes: the connected entity's body with its pose; the ground with Named
		// set, when that entity has a transform but no body; or the ground alone, when nothing is
		// connected or the entity is not found.
		JointTarget Target(UUID connected)
		{
			JointTarget target;
			if (connected != 0)
			{
				if (auto entry = m_Scene.EntityMap.find(connected); entry != m_Scene.EntityMap.end())
				{
					const EntityRegistry& registry = m_Scene.Registry;
					target.Named = registry.TryGet<TransformComponent>(entry->second);
					const auto* rigidbody = registry.TryGet<Rigidbody2DComponent>(entry->second);
					// Only this branch fills in a pose. For the ground, position and angle stay 0,
					// so that a world point is also its local point.
					if (rigidbody && rigidbody->RuntimeBody != 0 && target.Named)
					{
						target.Body = rigidbody->RuntimeBody;
						target.Position = glm::vec2(target.Named->Translation);
						target.Angle = target.Named->Rotation.z;
						return target;
					}
				}
			}
			// One static ground body at the origin serves every joint of this world that needs one.
			if (m_Ground == 0)
				m_Ground = m_Physics.CreateBody(m_World, Body2DDef{});
			target.Body = m_Ground;
			return target;
		}

		// Frame on A at its local anchor; frame on B at the world point in B's frame.
		static void Frames(Joint2DBaseDef& def, uint64_t bodyA, const JointTarget& target, glm::vec2 localAnchorA, glm::vec2 worldPointB, bool collideConnected)
		{
			def.BodyA = bodyA;
			def.BodyB = target.Body;
			def.FrameA.Point = localAnchorA;
			// With B at (4, 0) turned by pi / 2, the world point (4, 2) is (0, 2) away and becomes
			// (2, 0) in B's frame.
			def.FrameB.Point = Rotate(-target.Angle, worldPointB - target.Position);
			def.CollideConnected = collideConnected;
		}

		Scene& m_Scene;
		uint32_t m_World;
		const std::vector<EntityId>* m_Only;
		Physics2DBackend& m_Physics;
		uint64_t& m_Ground;
	};

	bool PassesLayerMask(const Scene& scene, uint64_t uuid, uint32_t mask)
	{
		const auto entry = scene.EntityMap.find(uuid);
		// An entity that has left the scene passes no mask, not even one with every bit set.
		if (entry == scene.EntityMap.end() || !scene.Registry.Valid(entry->second))
			return false;
		const auto* id = scene.Registry.TryGet<IDComponent>(entry->second);
		// Without an IDComponent the entity counts as being on layer 0.
		return IsLayerInMask(mask, id ? id->Layer : 0);
	}

	void CreateJoints2D(Scene& scene, uint32_t world, const std::vector<EntityId>* only)
	{
		JointBuilder(scene, world, only).Build();
	}

	// Collider-only entities get a static body that does not rotate, made with the rigid bodies.
	void AddImplicitBodies(EntityRegistry& registry, const std::vector<EntityId>* only)
	{
		// The entities are gathered first and given their component afterwards, so that no rigid
		// body is added while the collider pools are being walked. One with several colliders is
		// listed several times at this point.
		std::vector<EntityId> colliderOnly;
		auto collect = [&]<typename T>(const ComponentPool<T>* pool) {
			if (!pool)
				return;
			for (EntityId entity : pool->Packed())
			{
				if (!registry.Has<Rigidbody2DComponent>(entity) && ScenePhysics::Selected(only, entity))
					colliderOnly.push_back(entity);
			}
		};
		collect(registry.GetPool<BoxCollider2DComponent>());
		collect(registry.GetPool<CircleCollider2DComponent>());
		collect(registry.GetPool<PolygonCollider2DComponent>());
		collect(registry.GetPool<CapsuleCollider2DComponent>());
		collect(registry.GetPool<EdgeCollider2DComponent>());
		// unique removes only neighbours, hence the sort. Without both, an entity with a box and a
		// circle would be given the component twice.
		std::sort(colliderOnly.begin(), colliderOnly.end());
		colliderOnly.erase(std::unique(colliderOnly.begin(), colliderOnly.end()), colliderOnly.end());
		for (EntityId entity : colliderOnly)
		{
			Rigidbody2DComponent implicit;
			implicit.Type = 0;
			implicit.FixedRotation = true;
			// The component stays on the entity, so the later passes treat it like any other rigid
			// body.
			registry.Emplace<Rigidbody2DComponent>(entity, implicit);
		}
	}

	// One static body holding the collider shapes of a tilemap's collider cells.
	void CreateTilemapColliders(uint32_t world, const Entity& entity, TilemapComponent& tilemap, const TransformComponent& transform)
	{
		const EntityRegistry& registry = entity.GetScene()->Registry;
		const GridComponent defaultGrid;
		const GridComponent* grid = FindTilemapGrid(registry, entity.GetHandle());
		if (!grid)
			grid = &defaultGrid;

		std::vector<TileColliderShape> shapes;
		CollectTileColliderShapes(tilemap, *grid, shapes);
		// Leaves before a body is made, so a map without collider cells adds nothing to the world.
		if (shapes.empty())
			return;

		Physics2DBackend& physics = Physics2D::Get();
		PhysicsInput input(*entity.GetScene(), entity.GetHandle(), "tilemap collider");
		Pose2D pose;
		// One value that is not finite leaves out the whole map's collider, since all cells share
		// the body and the surface.
		if (!FinitePose2D(input, transform, pose) || !input.Finite("Friction", tilemap.Friction) || !input.Finite("Restitution", tilemap.Restitution))
			return;
		const uint64_t uuid = entity.GetUUID();
		Body2DDef bodyDef;
		bodyDef.Position = pose.Position;
		bodyDef.Angle = pose.Angle;
		bodyDef.UserData = uuid;
		const uint64_t body = physics.CreateBody(world, bodyDef);
		tilemap.RuntimeBody = body;
		if (!body)
			return;

		Shape2DDef shapeDef;
		shapeDef.UserData = uuid;
		shapeDef.Friction = input.NonNegative("Friction", tilemap.Friction);
		shapeDef.Restitution = input.NonNegative("Restitution", tilemap.Restitution);
		for (TileColliderShape& shape : shapes)
		{
			// The outlines take the scale because the body has none. The points are changed in
			// place, which is fine for this function's own list.
			for (int i = 0; i < shape.Count; ++i)
				shape.Points[i] = input.Coordinates("cell outline", shape.Points[i] * pose.Scale);
			// The shape ids are not kept. All cells carry the tilemap's UUID, so an event or a
			// query names the entity and not the cell.
			physics.CreatePolygon(body, shapeDef, std::span(shape.Points, size_t(shape.Count)));
		}
	}

	void CreateAllTilemapColliders(Scene& scene, uint32_t world, const std::vector<EntityId>* only)
	{
		EntityRegistry& registry = scene.Registry;
		const Ref<Scene> self(&scene);
		for (EntityId entity : registry.ViewOf<TilemapComponent, TransformComponent>())
		{
			TilemapComponent& tilemap = registry.Get<TilemapComponent>(entity);
			if (tilemap.Enabled && tilemap.GenerateCollider && ScenePhysics::Selected(only, entity))
				CreateTilemapColliders(world, Entity(entity, self), tilemap, registry.Get<TransformComponent>(entity));
		}
	}

}

// Changes the transform only. A body that is not static takes the new pose over at the start of
// the next DoPhysics.
void Entity::SetWorldTransform2D(const glm::vec2& position, float angle) const
{
	WriteWorldPose2D(m_Scene->Registry, GetComponent<TransformComponent>(), position, &angle);
}

// 0 covers both a scene whose physics was never used and one without a world, so callers need one
// test. Asking does not create the state.
uint32_t ScenePhysics2D::GetWorld(const Scene& scene)
{
	const ScenePhysicsState* state = ScenePhysics::FindState(scene);
	return state ? state->World2D : 0;
}

// The order matters: implicit rigid bodies come before the body loop, which then builds them too,
// and joints come last because they need the ids of both bodies.
void ScenePhysics2D::OnPhysics2DStart(Scene& scene)
{
	MemoryCategoryScope category(MemoryCategoryPhysics);
	Physics2DBackend& physics = Physics2D::Get();
	EntityRegistry& registry = scene.Registry;
	uint32_t& world = ScenePhysics::State(scene).World2D;
	// A start without a stop would otherwise leave the earlier world behind.
	Physics2D::DestroyWorld(world);
	// The ground body went with the old world; a kept id would tie new joints to a body that no
	// longer exists.
	ScenePhysics::State(scene).Ground2D = 0;
	world = physics.CreateWorld(DefaultGravity2D);
	if (world == 0)
		return;

	AddImplicitBodies(registry, nullptr);

	const Ref<Scene> self(&scene);
	for (EntityId entity : registry.ViewOf<Rigidbody2DComponent, TransformComponent>())
	{
		Rigidbody2DComponent& rigidbody = registry.Get<Rigidbody2DComponent>(entity);
		// Inactive entities get a body as well; DoPhysics disables it before the first step.
		if (rigidbody.Enabled)
			CreateBody2D(world, Entity(entity, self), rigidbody, registry.Get<TransformComponent>(entity));
	}

	CreateAllTilemapColliders(scene, world, nullptr);
	CreateJoints2D(scene, world, nullptr);
}

// Adds components but no bodies. AddNewRigidBodies has to run between this and BuildSpawned, or
// joints of the spawned entities find no body. The list has to be sorted, because Selected
// searches it by halves.
void ScenePhysics2D::AddSpawnedImplicitBodies(Scene& scene, const std::vector<EntityId>& spawned)
{
	if (GetWorld(scene) != 0)
		AddImplicitBodies(scene.Registry, &spawned);
}

void ScenePhysics2D::BuildSpawned(Scene& scene, const std::vector<EntityId>& spawned)
{
	const uint32_t world = GetWorld(scene);
	if (world == 0)
		return;
	MemoryCategoryScope category(MemoryCategoryPhysics);
	// As at the start, tile colliders come before joints. Rigid bodies are not made here and have
	// to exist by now.
	CreateAllTilemapColliders(scene, world, &spawned);
	CreateJoints2D(scene, world, &spawned);
}

void ScenePhysics::AddNewRigidBodies(Scene& scene)
{
	EntityRegistry& registry = scene.Registry;
	const Ref<Scene> self(&scene);
	if (const uint32_t world = ScenePhysics2D::GetWorld(scene); world != 0)
		for (EntityId entity : registry.ViewOf<Rigidbody2DComponent, TransformComponent>())
		{
			Rigidbody2DComponent& rigidbody = registry.Get<Rigidbody2DComponent>(entity);
			// A body of 0 marks what is still lacking, so calling this again makes no second body.
			if (rigidbody.Enabled && rigidbody.RuntimeBody == 0)
				CreateBody2D(world, Entity(entity, self), rigidbody, registry.Get<TransformComponent>(entity));
		}
	// For 3D the mark of a missing body is -1, not 0.
	if (ScenePhysics3D::GetWorld(scene))
		for (EntityId entity : registry.ViewOf<Rigidbody3DComponent, TransformComponent>())
			if (registry.Get<Rigidbody3DComponent>(entity).BodyID == -1)
				CreateBody3D(scene, Entity(entity, self));
}

void ScenePhysics2D::RecreateBody2D(Scene& scene, const Entity& entity)
{
	EntityRegistry& registry = scene.Registry;
	const EntityId handle = entity.GetHandle();
	const uint32_t world = GetWorld(scene);
	if (world == 0 || !registry.Valid(handle) || !registry.Has<Rigidbody2DComponent>(handle))
		return;
	Physics2DBackend& physics = Physics2D::Get();
	Rigidbody2DComponent& rigidbody = registry.Get<Rigidbody2DComponent>(handle);
	// Both velocities are saved before the rebuild and put on the component and the new body
	// afterwards; a new body would otherwise start at rest.
	const glm::vec2 velocity = rigidbody.Velocity;
	const float angularVelocity = rigidbody.AngularVelocity;
	if (rigidbody.RuntimeBody != 0)
	{
		Physics2D::DestroyBody(rigidbody.RuntimeBody); // an invalid id does nothing
		rigidbody.RuntimeBody = 0;
	}
	// The shapes went with the body. Their ids are zeroed because CreateColliderShapes writes only
	// those it makes, and a collider that is now disabled or refused would keep a dead one.
	if (auto* c = registry.TryGet<BoxCollider2DComponent>(handle)) c->RuntimeShape = 0;
	if (auto* c = registry.TryGet<CircleCollider2DComponent>(handle)) c->RuntimeShape = 0;
	if (auto* c = registry.TryGet<PolygonCollider2DComponent>(handle)) c->RuntimeShape = 0;
	if (auto* c = registry.TryGet<CapsuleCollider2DComponent>(handle)) c->RuntimeShape = 0;
	if (auto* c = registry.TryGet<EdgeCollider2DComponent>(handle)) c->RuntimeShape = 0;

	const TransformComponent* transform = registry.TryGet<TransformComponent>(handle);
	// A disabled component stops here with its old body destroyed, which takes the entity out of
	// the simulation.
	if (!rigidbody.Enabled || !transform)
		return;
	CreateBody2D(world, entity, rigidbody, *transform);
	rigidbody.Velocity = velocity;
	rigidbody.AngularVelocity = angularVelocity;
	// CreateBody2D may have refused the pose, in which case there is no body to set in motion.
	if (physics.IsBodyValid(rigidbody.RuntimeBody))
	{
		physics.SetLinearVelocity(rigidbody.RuntimeBody, velocity);
		physics.SetAngularVelocity(rigidbody.RuntimeBody, angularVelocity);
	}
}

void ScenePhysics2D::SetPosition2D(Scene& scene, const Entity& entity, const glm::vec2& position)
{
	EntityRegistry& registry = scene.Registry;
	const EntityId handle = entity.GetHandle();
	if (!registry.Valid(handle) || !registry.Has<TransformComponent>(handle))
		return;
	PhysicsInput input(scene, handle, "Rigidbody2DComponent_SetPosition");
	// A refused position leaves both the transform and the body untouched.
	if (!input.Finite("position", position))
		return;
	TransformComponent& transform = registry.Get<TransformComponent>(handle);
	// The null angle keeps the rotation. The transform is written even when the entity has no
	// body.
	WriteWorldPose2D(registry, transform, position, nullptr);

	auto* rigidbody = registry.TryGet<Rigidbody2DComponent>(handle);
	Physics2DBackend& physics = Physics2D::Get();
	Pose2D pose;
	// The pose is read back through the transform, so the body gets the same values that the next
	// DoPhysics compares it with.
	if (!rigidbody || !Physics2D::IsBodyValid(rigidbody->RuntimeBody) || !FinitePose2D(input, transform, pose))
		return;
	physics.SetTransform(rigidbody->RuntimeBody, pose.Position, pose.Angle);
	physics.SetLinearVelocity(rigidbody->RuntimeBody, glm::vec2(0.0f));
	physics.SetAngularVelocity(rigidbody->RuntimeBody, 0.0f);
	// The component is cleared along with the body; otherwise the next DoPhysics would push the
	// old velocity back in.
	rigidbody->Velocity = glm::vec2(0.0f);
	rigidbody->AngularVelocity = 0.0f;
}

// One fixed step: component values go to the bodies, the world is stepped, the results go back to
// the components, and then the events reach the scripts. Scripts run last, so they see every
// transform already updated.
void ScenePhysics2D::DoPhysics(Scene& scene, float fixedStep)
{
	ZV_PROFILE_SCOPE("void Zelvane::Scene::DoPhysics(float)");
	const uint32_t world = GetWorld(scene);
	if (world == 0)
		return;
	Physics2DBackend& physics = Physics2D::Get();
	EntityRegistry& registry = scene.Registry;
	ComponentPool<Rigidbody2DComponent>* bodies = registry.GetPool<Rigidbody2DComponent>();

	// Before the step the components lead.
	for (size_t i = bodies ? bodies->Size() : 0; i-- > 0;)
	{
		const EntityId entity = bodies->Packed()[i];
		Rigidbody2DComponent& rigidbody = bodies->At(i);
		const uint64_t body = rigidbody.RuntimeBody;
		if (body == 0 || !physics.IsBodyValid(body))
			continue;
		const bool active = ActiveInHierarchy(registry, entity);
		// The backend is called only on a change. A body that was just enabled goes on to the
		// synchronisation below, while an inactive one is done here.
		if (physics.IsEnabled(body) != active)
		{
			physics.SetEnabled(body, active);
			if (!active)
				continue;
		}
		else if (!active)
		{
			continue;
		}
		// Static bodies are not synchronised, so moving such an entity's transform does not move
		// its body in this loop.
		if (BodyTypeOf(rigidbody.Type) == Body2DType::Static)
			continue;
		const TransformComponent* transform = registry.TryGet<TransformComponent>(entity);
		if (!transform)
			continue;
		// A value that cannot reach the body leaves it as the last step left it; the write-back
		// then replaces the value.
		PhysicsInput input(scene, entity, "body");
		Pose2D pose;
		if (!FinitePose2D(input, *transform, pose)
			|| !input.Finite("Velocity", rigidbody.Velocity, "AngularVelocity", rigidbody.AngularVelocity, "GravityScale", rigidbody.GravityScale))
			continue;

		const glm::vec2 position = physics.GetPosition(body);
		const float angle = physics.GetAngle(body);
		const glm::vec2 velocity = physics.GetLinearVelocity(body);
		const float angularVelocity = physics.GetAngularVelocity(body);
		// The angle difference is wrapped, so that pi and -pi count as the same heading and not as
		// a full turn.
		const bool moved = std::abs(pose.Position.x - position.x) > SyncTolerance || std::abs(pose.Position.y - position.y) > SyncTolerance
			|| std::abs(Physics2D::WrapAngle(pose.Angle - angle)) > SyncTolerance;
		const bool velocityChanged = std::abs(rigidbody.Velocity.x - velocity.x) > SyncTolerance || std::abs(rigidbody.Velocity.y - velocity.y) > SyncTolerance
			|| std::abs(rigidbody.AngularVelocity - angularVelocity) > SyncTolerance;
		const bool gravityChanged = std::abs(rigidbody.GravityScale - physics.GetGravityScale(body)) > SyncTolerance;

		// Within the tolerance the pose is the body's own, read back through the transform: set
		// again, its rounding would creep the body along step by step.
		if (moved)
			physics.SetTransform(body, pose.Position, pose.Angle);
		physics.SetGravityScale(body, rigidbody.GravityScale);
		physics.SetLinearVelocity(body, rigidbody.Velocity);
		physics.SetAngularVelocity(body, rigidbody.AngularVelocity);
		// Woken only after a real change: waking every body on each step would keep resting ones
		// from falling asleep.
		if (moved || velocityChanged || gravityChanged)
			physics.SetAwake(body, true);
		physics.SetFixedRotation(body, rigidbody.FixedRotation);
		physics.SetBullet(body, rigidbody.IsBullet);
	}

	physics.Step(world, fixedStep, SubSteps);

	// After it the bodies do.
	for (size_t i = bodies ? bodies->Size() : 0; i-- > 0;)
	{
		Rigidbody2DComponent& rigidbody = bodies->At(i);
		const uint64_t body = rigidbody.RuntimeBody;
		// Static bodies do not move in a step, so their transforms are left alone.
		if (body == 0 || BodyTypeOf(rigidbody.Type) == Body2DType::Static || !physics.IsBodyValid(body))
			continue;
		if (TransformComponent* transform = registry.TryGet<TransformComponent>(bodies->Packed()[i]))
		{
			const float angle = physics.GetAngle(body);
			WriteWorldPose2D(registry, *transform, physics.GetPosition(body), &angle);
		}
		// With these written back, component and body agree, and the next step finds a difference
		// only where something else changed the component.
		rigidbody.Velocity = physics.GetLinearVelocity(body);
		rigidbody.AngularVelocity = physics.GetAngularVelocity(body);
	}

	static const std::string triggerEnter("OnTrigger2DEnter"), triggerExit("OnTrigger2DExit");
	static const std::string collisionEnter("OnCollision2DEnter"), collisionExit("OnCollision2DExit");
	const Physics2DEvents events = physics.GetEvents(world);
	// A shape destroyed since (its entity's included) drops the event.
	auto entityOf = [&](uint64_t shape) -> EntityId {
		if (!physics.IsShapeValid(shape))
			return NullEntity;
		auto entry = scene.EntityMap.find(physics.GetShapeUserData(shape));
		return entry != scene.EntityMap.end() && registry.Valid(entry->second) ? entry->second : NullEntity;
	};
	auto deliver = [&](std::span<const ShapePair2D> pairs, const std::string& method) {
		for (const ShapePair2D& pair : pairs)
		{
			// Looked up pair by pair and not in advance, because a script called for an earlier
			// pair may destroy the entities of a later one.
			const EntityId a = entityOf(pair.ShapeA);
			const EntityId b = entityOf(pair.ShapeB);
			if (!IsNullEntity(a) && !IsNullEntity(b))
				ScenePhysics::DispatchCollisionEvent(scene, Entity(a, Ref<Scene>(&scene)), Entity(b, Ref<Scene>(&scene)), method);
		}
	};
	// Begins are delivered before ends, and sensors before contacts, so a script that sees both in
	// one step gets the enter call first.
	deliver(events.SensorBegin, triggerEnter);
	deliver(events.SensorEnd, triggerExit);
	deliver(events.ContactBegin, collisionEnter);
	deliver(events.ContactEnd, collisionExit);
}

bool ScenePhysics2D::CastRay2D(Scene& scene, const glm::vec2& origin, const glm::vec2& direction, float maxDistance, int32_t layerMask, RaycastHit2D& hit,
	bool includeSensors)
{
	// An infinite distance has a meaning; NaN has none.
	PhysicsInput input("Physics2D_Raycast", "query");
	const uint32_t world = GetWorld(scene);
	if (world == 0 || !input.Finite("origin", origin, "direction", direction, "distance", std::isinf(maxDistance) ? 0.0f : maxDistance))
		return false;
	const float length = glm::length(direction);
	// A direction too short to normalise is replaced by +x, so the query still runs.
	const glm::vec2 unit = length > 1e-6f ? direction / length : glm::vec2(1.0f, 0.0f);
	// A large finite distance takes the place of infinity, because 0 times infinity is NaN and an
	// axis-aligned ray has a component of 0.
	const float distance = std::isinf(maxDistance) ? 1e9f : maxDistance;

	// Carries the query's settings and result through the callback's void pointer; the lambda has
	// no captures, so it can serve as a plain function.
	struct Cast
	{
		Scene* Owner;
		int32_t Mask;
		bool IncludeSensors;
		bool Found = false;
		RayHit2D Best;
	} cast{ &scene, layerMask, includeSensors, false, {} };
	Physics2D::Get().CastRay(world, origin, unit * distance, QueryFilter2D{}, [](const RayHit2D& candidate, void* context) {
		Cast& cast = *static_cast<Cast*>(context);
		// Box2D takes -1 as "ignore this shape and go on", so the ray passes through a sensor to
		// whatever lies behind it.
		if (candidate.IsSensor && !cast.IncludeSensors)
			return -1.0f;
		// A mask of -1 means all layers and saves the entity lookup.
		if (cast.Mask != -1 && !PassesLayerMask(*cast.Owner, candidate.BodyUserData, uint32_t(cast.Mask)))
			return -1.0f;
		cast.Found = true;
		cast.Best = candidate;
		// Returning the fraction shortens the ray to this hit. Later candidates can only be as
		// near or nearer, so the last one accepted is the closest, in whatever order they come.
		return candidate.Fraction;
	}, &cast);
	// On a miss, hit keeps what the caller had in it.
	if (!cast.Found)
		return false;
	hit.EntityID = cast.Best.BodyUserData;
	hit.Point = cast.Best.Point;
	hit.Normal = cast.Best.Normal;
	// The fraction is a share of the whole ray: 0.25 of a distance of 20 gives 5.
	hit.Distance = cast.Best.Fraction * distance;
	return true;
}

int32_t ScenePhysics2D::OverlapCircle2D(Scene& scene, const glm::vec2& center, float radius, int32_t layerMask, std::vector<uint64_t>& entities,
	bool includeSensors)
{
	// Cleared before the checks, so that a refused query does not leave the caller with earlier
	// results.
	entities.clear();
	PhysicsInput input("Physics2D_OverlapCircle", "query");
	const uint32_t world = GetWorld(scene);
	if (world == 0 || !input.Finite("center", center, "radius", radius))
		return 0;
	struct Query
	{
		Scene* Owner;
		int32_t Mask;
		bool IncludeSensors;
		// The caller's own list, filled in place; Seen also holds the entities that the mask
		// turned away.
		std::vector<uint64_t>& Found;
		std::vector<uint64_t> Seen;
	} query{ &scene, layerMask, includeSensors, entities, {} };
	Physics2D::Get().OverlapCircle(world, center, radius, QueryFilter2D{}, [](uint64_t, uint64_t uuid, bool isSensor, void* context) {
		Query& query = *static_cast<Query*>(context);
		// Skipped before the entity is noted as seen; otherwise its sensor could hide a solid
		// shape of the same entity found later. Returning true keeps the search going.
		if (isSensor && !query.IncludeSensors)
			return true;
		// Seen before the layer test: an entity is judged once.
		if (std::find(query.Seen.begin(), query.Seen.end(), uuid) != query.Seen.end())
			return true;
		// An entity with several shapes in the circle is thus reported once. The search through
		// the list is linear, which suits small results.
		query.Seen.push_back(uuid);
		if (query.Mask != -1 && !PassesLayerMask(*query.Owner, uuid, uint32_t(query.Mask)))
			return true;
		query.Found.push_back(uuid);
		return true;
	}, &query);
	return int32_t(entities.size());
}

}
