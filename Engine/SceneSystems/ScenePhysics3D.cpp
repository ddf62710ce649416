// The scene's 3D physics: the world of a running scene, its bodies, joints, characters and
// terrain height fields, the fixed step with its write-back and contact events, and the body
// and character operations that scripts reach.
#include "SceneSystems/ScenePhysics3D.h"

#include "Asset/AssetManager.h"
#include "Content/Mesh.h"
#include "Content/TerrainComponents.h"
#include "Core/Allocator.h"
#include "Core/Log.h"
#include "Core/Profiling.h"
#include "Scene/Components/RenderComponents.h"
#include "Scene/Entity.h"
#include "Scene/Hierarchy.h"
#include "Scene/Scene.h"
#include "SceneSystems/PhysicsInput.h"
#include "SceneSystems/ScenePhysics.h"
#include "Physics/ColliderMesh.h"
#include "Physics/PhysicsComponents3D.h"
#include "Physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_set>

namespace Zelvane {

namespace {

	// Gravity for each world that OnPhysicsStart makes, in metres per second squared, pulling down
	// the negative Y axis.
	constexpr glm::vec3 DefaultGravity3D(0.0f, -9.81f, 0.0f);
	// Distance in world units that a pose must exceed before it counts as changed from outside. It
	// absorbs the rounding of converting world poses to parent space and back, which would
	// otherwise push bodies back into the world on each step.
	constexpr float PositionThreshold = 1e-4f;
	// Compared with the dot product of two unit quaternions, which is the cosine of half the angle
	// between them. 0.999999 gives a half angle of about 0.0014 radians, so turns below roughly
	// 0.16 degrees are ignored.
	constexpr float RotationThreshold = 0.999999f;

	// The comparison is strict, so a shift of exactly the threshold does not count as a move.
	bool Moved(const glm::vec3& a, const glm::vec3& b) { return glm::length(a - b) > PositionThreshold; }
	// q and -q are the same rotation.
	bool Turned(const glm::quat& a, const glm::quat& b) { return std::abs(glm::dot(a, b)) < RotationThreshold; }

	// The collider's surface and the body's motion settings, when finite; densities and
	// coefficients below 0 are 0.
	template<typename Collider>
	bool MaterialOf(PhysicsInput& input, const Collider& collider, const Rigidbody3DComponent& rigidbody, BodyMaterial3D& material)
	{
		// Names and values alternate, so a rejected value can be reported under its field's name.
		// On failure the material is left untouched and the caller gives up the body.
		if (!input.Finite("Density", collider.Density, "Friction", collider.Friction, "Restitution", collider.Restitution))
			return false;
		material.Friction = input.NonNegative("Friction", collider.Friction);
		material.Restitution = input.NonNegative("Restitution", collider.Restitution);
		// Copied without a check here: CreateBody3D has already rejected a gravity scale that is
		// not finite before it calls BuildBody.
		material.GravityFactor = rigidbody.GravityScale;
		material.FixedRotation = rigidbody.FixedRotation;
		// The density is limited first and multiplied afterwards, so the limits apply to the value
		// as it stands in the component. A component density of 1 that passes unchanged reaches
		// the world as 1000.
		material.Density = input.Density("Density", collider.Density) * 1000.0f;
		return true;
	}

	// 3D sizes go through this one helper so that they share the same lower bound. It is applied
	// after scaling, because a small scale can shrink a reasonable size to almost nothing.
	float Length3D(PhysicsInput& input, const char* field, float value) { return input.Length(field, value, PhysicsLimits::MinLength3D); }
	glm::vec3 Lengths3D(PhysicsInput& input, const char* field, const glm::vec3& value)
	{
		return { Length3D(input, field, value.x), Length3D(input, field, value.y), Length3D(input, field, value.z) };
	}

	// The world pose, when the transform and what it inherits are finite.
	bool FinitePose3D(const Scene& scene, EntityId entity, const char* part, const TransformComponent& transform, glm::vec3& position, glm::quat& rotation, glm::vec3& scale)
	{
		// Checked in two stages: the entity's own values first, then the combined world pose,
		// since a parent can bring in bad values or a product can overflow. On false the output
		// arguments may be unset or hold values that are not finite, so callers must not use them.
		PhysicsInput input(scene, entity, part);
		if (!input.Finite("Translation", transform.Translation, "Rotation", transform.Rotation, "Scale", transform.Scale))
			return false;
		transform.GetWorldPose(position, rotation, scale);
		return input.Finite("world position", position, "world rotation", rotation, "world scale", scale);
	}

	template<typename Collider>
	const Collider* EnabledCollider(const EntityRegistry& registry, EntityId entity)
	{
		// A missing collider and a disabled one look the same to the caller, which lets BuildBody
		// pass over a disabled collider and try the next type.
		const Collider* collider = registry.TryGet<Collider>(entity);
		return collider && collider->Enabled ? collider : nullptr;
	}

	// The mesh source of the entity's mesh, fetched through the asset manager on first use.
	bool MeshSourceOf(MeshComponent& component, ColliderMeshSource& source)
	{
		// The reference stays in the component, so later builds skip the lookup. An id of 0 means
		// no mesh is assigned. When the fetch yields nothing the reference stays empty, the
		// function returns false, and the next call tries again.
		if (!component.MeshRef && component.Mesh != 0)
			component.MeshRef = AssetManager::GetAsset<Mesh>(component.Mesh);
		return component.MeshRef && ReadColliderMesh(*component.MeshRef, source);
	}

	// One submesh alone, untransformed; without submeshes every vertex in order; else every
	// submesh placed in the mesh.
	template<typename Gather>
	void GatherMesh(const ColliderMeshSource& source, int32_t submeshIndex, Gather&& gather)
	{
		// The flag passed to gather says whether the submesh's own transform is applied. With
		// three submeshes, index 1 gathers only the second one with false, while -1 or 7 gathers
		// all three with true. An index out of range therefore means the whole mesh, not an error.
		if (submeshIndex >= 0 && size_t(submeshIndex) < source.Submeshes.size())
			gather(source.Submeshes[size_t(submeshIndex)], false);
		else if (source.Submeshes.empty())
			gather(ColliderSubmesh{ 0, uint32_t(source.Indices.size()), glm::mat4(1.0f) }, false);
		else
			for (const ColliderSubmesh& submesh : source.Submeshes)
				gather(submesh, true);
	}

	void ReportMeshColliderOnce(const Entity& entity, size_t vertices, size_t indices)
	{
		// The set lives as long as the process and is keyed by UUID, not by entity handle, so
		// restarting the scene does not repeat the warning for the same entity. The lock is needed
		// because the set is shared by all scenes.
		static std::mutex mutex;
		static std::unordered_set<uint64_t> reported;
		std::lock_guard lock(mutex);
		if (!reported.insert(uint64_t(entity.GetUUID())).second)
			return;
		// The name is optional: an entity without a name component is reported with an empty name.
		const NameComponent* name = entity.GetScene()->Registry.TryGet<NameComponent>(entity.GetHandle());
		ZV_CONSOLE_WARN("[Physics] No mesh collider for '{0}': {1} vertices, {2} indices", name ? name->Name : std::string(), vertices, indices);
	}

	// Makes the body from the first enabled collider in the order of the tests below, so an entity
	// with both a box and a sphere gets only the box. Once a type is chosen, bad input returns -1
	// and no later type is tried. It also returns -1 when no enabled collider is usable. The
	// caller stores the id and sets user data and the sensor flag.
	int32_t BuildBody(PhysicsWorld& world, EntityRegistry& registry, const Entity& entity, const Rigidbody3DComponent& rigidbody, const glm::vec3& p, const glm::quat& r, const glm::vec3& scale)
	{
		const Scene& scene = *entity.GetScene();
		const EntityId id = entity.GetHandle();
		const uint32_t type = uint32_t(rigidbody.Type);
		// A radius is a single number, so it cannot follow three different scales; the largest
		// axis is used. With scale (1, 2, 3) a radius of 0.5 becomes 1.5.
		const float m = std::max({ scale.x, scale.y, scale.z });
		BodyMaterial3D material;
		// The shape's offset in the body, scaled.
		auto offset = [&](PhysicsInput& input, const glm::vec3& value) { return input.Coordinates("Offset", value * scale); };
		if (auto* box = EnabledCollider<BoxCollider3DComponent>(registry, id))
		{
			PhysicsInput input(scene, id, "box collider");
			if (!MaterialOf(input, *box, rigidbody, material) || !input.Finite("HalfExtents", box->HalfExtents, "Offset", box->Offset))
				return -1;
			// Half extents scale per axis: (0.5, 0.5, 0.5) under scale (2, 1, 4) gives (1, 0.5,
			// 2). The offset stays in the body's own space, since position and rotation are passed
			// separately.
			return world.CreateBoxBody(type, Lengths3D(input, "HalfExtents", box->HalfExtents * scale), offset(input, box->Offset), p, r, material);
		}
		if (auto* sphere = EnabledCollider<SphereCollider3DComponent>(registry, id))
		{
			PhysicsInput input(scene, id, "sphere collider");
			if (!MaterialOf(input, *sphere, rigidbody, material) || !input.Finite("Radius", sphere->Radius, "Offset", sphere->Offset))
				return -1;
			return world.CreateSphereBody(type, Length3D(input, "Radius", sphere->Radius * m), offset(input, sphere->Offset), p, r, material);
		}
		// Capsules and cylinders, straight or tapered, share their fields' names.
		auto rounded = [&](const auto& collider, const char* part, auto&& create) -> int32_t {
			// Checks and scales what the four shapes have in common, then hands over to create for
			// the radii, whose names differ. The same input object is passed along so that radius
			// problems are reported under the same collider part. The height follows the Y scale
			// alone, whereas radii follow the largest axis.
			PhysicsInput input(scene, id, part);
			if (!MaterialOf(input, collider, rigidbody, material) || !input.Finite("HalfHeight", collider.HalfHeight, "Offset", collider.Offset))
				return -1;
			return create(input, Length3D(input, "HalfHeight", collider.HalfHeight * scale.y), offset(input, collider.Offset));
		};
		if (auto* capsule = EnabledCollider<CapsuleCollider3DComponent>(registry, id))
			return rounded(*capsule, "capsule collider", [&](PhysicsInput& input, float halfHeight, const glm::vec3& at) {
				// The radius is checked here because the shared helper reads only the height, the
				// offset and the material fields.
				return input.Finite("Radius", capsule->Radius) ? world.CreateCapsuleBody(type, Length3D(input, "Radius", capsule->Radius * m), halfHeight, at, p, r, material) : -1;
			});
		if (auto* cylinder = EnabledCollider<CylinderCollider3DComponent>(registry, id))
			return rounded(*cylinder, "cylinder collider", [&](PhysicsInput& input, float halfHeight, const glm::vec3& at) {
				return input.Finite("Radius", cylinder->Radius) ? world.CreateCylinderBody(type, Length3D(input, "Radius", cylinder->Radius * m), halfHeight, at, p, r, material) : -1;
			});
		if (auto* tapered = EnabledCollider<TaperedCapsuleCollider3DComponent>(registry, id))
			return rounded(*tapered, "tapered capsule collider", [&](PhysicsInput& input, float halfHeight, const glm::vec3& at) {
				if (!input.Finite("TopRadius", tapered->TopRadius, "BottomRadius", tapered->BottomRadius))
					return -1;
				return world.CreateTaperedCapsuleBody(type, Length3D(input, "TopRadius", tapered->TopRadius * m), Length3D(input, "BottomRadius", tapered->BottomRadius * m),
					halfHeight, at, p, r, material);
			});
		if (auto* tapered = EnabledCollider<TaperedCylinderCollider3DComponent>(registry, id))
			return rounded(*tapered, "tapered cylinder collider", [&](PhysicsInput& input, float halfHeight, const glm::vec3& at) {
				if (!input.Finite("TopRadius", tapered->TopRadius, "BottomRadius", tapered->BottomRadius))
					return -1;
				return world.CreateTaperedCylinderBody(type, Length3D(input, "TopRadius", tapered->TopRadius * m), Length3D(input, "BottomRadius", tapered->BottomRadius * m),
					halfHeight, at, p, r, material);
			});
		// A hull without a mesh component does not end the search: the condition is simply false
		// and the collider types below are still tried. A mesh that is present but cannot be read
		// does end it, with -1.
		if (auto* hull = EnabledCollider<ConvexHullCollider3DComponent>(registry, id); hull && registry.Has<MeshComponent>(id))
		{
			PhysicsInput input(scene, id, "convex hull collider");
			if (!MaterialOf(input, *hull, rigidbody, material))
				return -1;
			MeshComponent& mesh = registry.Get<MeshComponent>(id);
			ColliderMeshSource source;
			if (!MeshSourceOf(mesh, source))
				return -1;
			std::vector<glm::vec3> points;
			// Points from several submeshes are appended to one list, so the result is a single
			// hull around all of them. They are still unscaled here; the entity's scale goes to
			// the world with them.
			GatherMesh(source, mesh.SubmeshIndex, [&](const ColliderSubmesh& submesh, bool apply) { GatherSubmeshPoints(source, submesh, apply, points); });
			return world.CreateConvexHullBody(type, points, scale, p, r, material);
		}
		if (auto* plane = EnabledCollider<PlaneCollider3DComponent>(registry, id))
		{
			PhysicsInput input(scene, id, "plane collider");
			if (!input.Finite("Normal", plane->Normal, "Offset", plane->Offset, "Friction", plane->Friction, "Restitution", plane->Restitution))
				return -1;
			// A plane takes neither the rigid body's type nor a density, which is why it checks
			// friction and restitution itself and does not build the shared material.
			return world.CreatePlaneBody(plane->Normal, offset(input, plane->Offset), p, r, input.NonNegative("Friction", plane->Friction), input.NonNegative("Restitution", plane->Restitution));
		}
		if (auto* compound = EnabledCollider<CompoundCollider3DComponent>(registry, id))
		{
			PhysicsInput input(scene, id, "compound collider");
			if (!MaterialOf(input, *compound, rigidbody, material))
				return -1;
			std::vector<CompoundSubShape> shapes;
			shapes.reserve(compound->Shapes.size());
			// One sub-shape with a bad value rejects the whole compound, so a body never appears
			// with some of its parts missing.
			for (const CompoundShape& shape : compound->Shapes)
			{
				if (!input.Finite("Shapes Offset", shape.Offset, "Shapes Rotation", shape.Rotation, "Shapes HalfExtents", shape.HalfExtents,
						"Shapes Radius", shape.Radius, "Shapes HalfHeight", shape.HalfHeight))
					return -1;
				CompoundSubShape sub;
				sub.ShapeType = shape.ShapeType;
				sub.Offset = input.Coordinates("Shapes Offset", shape.Offset * scale);
				sub.Rotation = glm::quat(shape.Rotation);
				// Every size is filled in whatever the shape type, so the checks above cover all
				// fields too, including ones that the chosen shape may not need.
				sub.HalfExtents = Lengths3D(input, "Shapes HalfExtents", shape.HalfExtents * scale);
				sub.Radius = Length3D(input, "Shapes Radius", shape.Radius * m);
				sub.HalfHeight = Length3D(input, "Shapes HalfHeight", shape.HalfHeight * scale.y);
				shapes.push_back(sub);
			}
			return world.CreateCompoundBody(type, shapes, p, r, material);
		}
		// Mesh colliders have no density to check, so they skip MaterialOf and pass only friction
		// and restitution. As with the hull, a missing mesh component lets the function fall
		// through to the end.
		if (auto* meshCollider = EnabledCollider<MeshCollider3DComponent>(registry, id); meshCollider && registry.Has<MeshComponent>(id))
		{
			PhysicsInput input(scene, id, "mesh collider");
			if (!input.Finite("Friction", meshCollider->Friction, "Restitution", meshCollider->Restitution))
				return -1;
			MeshComponent& mesh = registry.Get<MeshComponent>(id);
			ColliderMeshSource source;
			std::vector<glm::vec3> vertices;
			std::vector<uint32_t> indices;
			if (MeshSourceOf(mesh, source))
			{
				// With no submeshes and no index selected, the vertex and index arrays are copied
				// whole, so the existing indexing is kept and no gathering is needed.
				if (mesh.SubmeshIndex < 0 && source.Submeshes.empty())
				{
					vertices = source.Positions;
					indices = source.Indices;
				}
				else
					GatherMesh(source, mesh.SubmeshIndex, [&](const ColliderSubmesh& submesh, bool apply) {
						GatherSubmeshTriangles(source, submesh, apply, vertices, indices);
					});
			}
			// Called even when the mesh could not be read and both arrays are empty. If the world
			// then returns -1, the warning shows 0 vertices and 0 indices, which points to the
			// mesh source and not to bad triangles.
			const int32_t body = world.CreateMeshBody(type, vertices, indices, scale, p, r, input.NonNegative("Friction", meshCollider->Friction),
				input.NonNegative("Restitution", meshCollider->Restitution));
			if (body == -1)
				ReportMeshColliderOnce(entity, vertices.size(), indices.size());
			return body;
		}
		return -1;
	}

	// Must run after the bodies exist, because an entity whose BodyID is still -1 is skipped and
	// not revisited. A null list selects every entity, as at the start of a run; otherwise only
	// the listed ones get joints.
	void CreateJoints(Scene& scene, PhysicsWorld& world, const std::vector<EntityId>* only)
	{
		EntityRegistry& registry = scene.Registry;
		for (EntityId id : registry.ViewOf<Joint3DComponent, Rigidbody3DComponent, TransformComponent>())
		{
			const Rigidbody3DComponent& rigidbody = registry.Get<Rigidbody3DComponent>(id);
			if (rigidbody.BodyID == -1 || !ScenePhysics::Selected(only, id))
				continue;
			const Joint3DComponent& joint = registry.Get<Joint3DComponent>(id);
			const TransformComponent& transform = registry.Get<TransformComponent>(id);
			const glm::quat q(transform.Rotation);
			// The anchor is given in the entity's own space, so it is scaled, then rotated, then
			// moved. With translation (1, 0, 0), scale 2, no rotation and anchor (0, 1, 0), the
			// result is (1, 2, 0). The axis is a direction, so it is only rotated.
			const glm::vec3 anchorA = transform.Translation + q * (joint.Anchor * transform.Scale);
			const glm::vec3 axis = q * joint.Axis;
			// Stays -1, with both anchors at the same point, when no entity is connected, the id
			// is not in the map, the handle is stale or the other entity has no rigid body. The
			// joint is still requested in these cases.
			int32_t bodyB = -1;
			glm::vec3 anchorB = anchorA;
			if (joint.ConnectedEntity != 0)
				if (auto found = scene.EntityMap.find(joint.ConnectedEntity); found != scene.EntityMap.end() && registry.Valid(found->second))
					if (const auto* other = registry.TryGet<Rigidbody3DComponent>(found->second))
					{
						bodyB = other->BodyID;
						anchorB = registry.Get<TransformComponent>(found->second).Translation;
					}
			// The computed anchors and axis are checked as well as the fields, because finite
			// fields can still combine with a bad transform or overflow.
			PhysicsInput input(scene, id, "joint");
			if (input.Finite("Anchor", joint.Anchor, "Axis", joint.Axis, "MinDistance", joint.MinDistance, "MaxDistance", joint.MaxDistance,
					"anchor on A", anchorA, "anchor on B", anchorB, "world axis", axis))
				world.CreateJoint(joint.JointType, rigidbody.BodyID, bodyB, anchorA, anchorB, axis, joint.MinDistance, joint.MaxDistance, joint.CollideConnected);
		}
	}

	void CreateCharacters(const Scene& scene, EntityRegistry& registry, PhysicsWorld& world, const std::vector<EntityId>* only)
	{
		for (EntityId id : registry.ViewOf<CharacterController3DComponent, TransformComponent>())
		{
			if (!ScenePhysics::Selected(only, id))
				continue;
			CharacterController3DComponent& controller = registry.Get<CharacterController3DComponent>(id);
			glm::vec3 position, scale;
			glm::quat rotation;
			PhysicsInput input(scene, id, "character");
			if (!FinitePose3D(scene, id, "character", registry.Get<TransformComponent>(id), position, rotation, scale)
				|| !input.Finite("Radius", controller.Radius, "HalfHeight", controller.HalfHeight, "Offset", controller.Offset, "MaxSlopeAngle", controller.MaxSlopeAngle))
				continue;
			// Unlike the collider sizes in BuildBody, these are not multiplied by the entity's
			// scale. The half height may go down to 0, while the radius keeps the usual minimum.
			// The slope limit is stored in degrees and passed in radians.
			controller.CharacterIndex = world.CreateCharacter(Length3D(input, "Radius", controller.Radius), input.Length("HalfHeight", controller.HalfHeight, 0.0f),
				input.Coordinates("Offset", controller.Offset), position, rotation, glm::radians(controller.MaxSlopeAngle), uint64_t(id));
			// Baseline for the next step: Do3DPhysics moves the character only when its transform
			// has left this position.
			controller.LastPosition = position;
		}
	}

	void CreateHeightFields(const Scene& scene, EntityRegistry& registry, PhysicsWorld& world, const std::vector<EntityId>* only)
	{
		for (EntityId id : registry.ViewOf<TerrainComponent, TransformComponent>())
		{
			TerrainComponent& terrain = registry.Get<TerrainComponent>(id);
			if (!terrain.Enabled || !terrain.GenerateCollider || !terrain.TerrainRef || !ScenePhysics::Selected(only, id))
				continue;
			const TerrainAsset& asset = *terrain.TerrainRef;
			const uint32_t n = asset.Resolution;
			// The heights must form a full square grid, since the world reads them through a bare
			// pointer with only n as size. Requiring at least two samples per side also keeps the
			// division by n - 1 below from dividing by zero. The cast makes the product 64 bits
			// wide where size_t is, so a large n does not wrap.
			if (n <= 1 || asset.Heights.size() != size_t(n) * n)
				continue;
			const TransformComponent& transform = registry.Get<TransformComponent>(id);
			PhysicsInput input(scene, id, "terrain collider");
			if (!input.Finite("Translation", transform.Translation, "Rotation", transform.Rotation, "Scale", transform.Scale,
					"Friction", terrain.Friction, "Restitution", terrain.Restitution)
				|| !input.Positive("Size", asset.Size) || !input.Positive("HeightScale", asset.HeightScale))
				continue;
			// Bad samples do not reject the terrain. They are counted first and reported in one
			// message, not one for each sample.
			if (const auto nonFinite = std::ranges::count_if(asset.Heights, [](float height) { return !std::isfinite(height); }))
				input.NonFiniteReplaced("height samples", size_t(nonFinite));
			// n samples along a side leave n - 1 gaps: a size of 100 with 101 samples gives a
			// spacing of 1.
			const float spacing = asset.Size / float(n - 1);
			const glm::vec3 scale(spacing * transform.Scale.x, asset.HeightScale * transform.Scale.y, spacing * transform.Scale.z);
			// Shifts the grid by half its scaled size so that the terrain is centred on its entity
			// in X and Z. With size 100 and scale 2 it runs from -100 to 100. Heights are not
			// shifted.
			const glm::vec3 offset(-transform.Scale.x * asset.Size / 2.0f, 0.0f, -transform.Scale.z * asset.Size / 2.0f);
			terrain.BodyID = world.CreateHeightFieldBody(BodyType3D::Static, asset.Heights.data(), n, offset, scale, transform.Translation,
				glm::quat(transform.Rotation), input.NonNegative("Friction", terrain.Friction), input.NonNegative("Restitution", terrain.Restitution));
			// The entity id travels with the body so that contact events can be traced back to the
			// terrain.
			if (terrain.BodyID != -1)
				world.SetBodyUserData(terrain.BodyID, uint64_t(id));
		}
	}

}

// Makes the entity's body if it has none yet. Any BodyID other than -1 counts as an existing body,
// so it must be back at -1 before a new one can be made. Without a world, a transform or an
// enabled rigid body nothing happens.
void CreateBody3D(Scene& scene, Entity entity)
{
	EntityRegistry& registry = scene.Registry;
	const EntityId id = entity.GetHandle();
	PhysicsWorld* world3D = ScenePhysics3D::GetWorld(scene);
	if (!world3D || !registry.Has<Rigidbody3DComponent>(id) || !registry.Has<TransformComponent>(id))
		return;
	Rigidbody3DComponent& rigidbody = registry.Get<Rigidbody3DComponent>(id);
	if (rigidbody.BodyID != -1 || !rigidbody.Enabled)
		return;
	glm::vec3 position, scale;
	glm::quat rotation;
	if (!FinitePose3D(scene, id, "body", registry.Get<TransformComponent>(id), position, rotation, scale)
		|| !PhysicsInput(scene, id, "body").Finite("GravityScale", rigidbody.GravityScale))
		return;
	PhysicsWorld& world = *world3D;
	const int32_t body = BuildBody(world, registry, entity, rigidbody, position, rotation, scale);
	// The build may have fetched a mesh; the component is looked up again in case pools moved.
	Rigidbody3DComponent& stored = registry.Get<Rigidbody3DComponent>(id);
	// Stored even when the build failed: -1 then marks the entity as having no body, the step
	// skips it, and a later call may try again.
	stored.BodyID = body;
	stored.LastPosition = position;
	stored.LastRotation = rotation;
	if (body == -1)
		return;
	// Do3DPhysics reads the entity back from this value when it delivers contacts.
	world.SetBodyUserData(body, uint64_t(id));
	if (stored.IsTrigger)
		world.SetBodyIsSensor(body, true);
}

// Tells whether colliders allow the body to be active. An entity without any collider gives true,
// one with only a disabled box gives false, and a disabled box beside an enabled sphere gives
// true. A collider type added to BuildBody must be added here too; otherwise, disabling it on an
// entity with no other collider would still give true.
bool AnyCollider3DEnabled(const EntityRegistry& registry, EntityId entity)
{
	bool any = false, enabled = false;
	auto check = [&]<typename Collider>(const Collider* collider) {
		if (!collider)
			return;
		any = true;
		enabled |= collider->Enabled;
	};
	check(registry.TryGet<BoxCollider3DComponent>(entity));
	check(registry.TryGet<SphereCollider3DComponent>(entity));
	check(registry.TryGet<CapsuleCollider3DComponent>(entity));
	check(registry.TryGet<CylinderCollider3DComponent>(entity));
	check(registry.TryGet<TaperedCapsuleCollider3DComponent>(entity));
	check(registry.TryGet<TaperedCylinderCollider3DComponent>(entity));
	check(registry.TryGet<ConvexHullCollider3DComponent>(entity));
	check(registry.TryGet<MeshCollider3DComponent>(entity));
	check(registry.TryGet<PlaneCollider3DComponent>(entity));
	check(registry.TryGet<CompoundCollider3DComponent>(entity));
	return !any || enabled;
}

// Writes a world pose into a transform that is stored relative to its parent. A null rotation
// leaves the stored rotation alone, and the scale is never changed. A stale parent handle, or a
// parent without a transform, is treated as no parent.
void SetWorldTransform3D(const EntityRegistry& registry, TransformComponent& transform, const glm::vec3& position, const glm::quat* rotation)
{
	const TransformComponent* parent = nullptr;
	if (!IsNullEntity(transform.Parent) && registry.Valid(transform.Parent))
		parent = registry.TryGet<TransformComponent>(transform.Parent);
	if (!parent)
	{
		transform.Translation = position;
		if (rotation)
			transform.Rotation = EulerFromQuaternion(*rotation);
		return;
	}
	// For a parent at (10, 0, 0) with scale 2 and no rotation, the world position (14, 0, 0)
	// becomes the local position (2, 0, 0).
	const glm::mat4 inverseParent = glm::inverse(parent->GetWorldTransform());
	transform.Translation = glm::vec3(inverseParent * glm::vec4(position, 1.0f));
	if (!rotation)
		return;
	// A scaled parent scales its inverse too: the rotation is taken from the unit axes.
	glm::mat3 basis(inverseParent);
	// Under a parent with scale 2 the columns of the inverse have length 0.5; dividing by that
	// length leaves pure rotation, as the quaternion conversion needs. The small lower bound
	// prevents a division by zero.
	for (int axis = 0; axis < 3; ++axis)
		basis[axis] /= std::max(glm::length(basis[axis]), 1e-8f);
	// The parent's inverse rotation goes on the left: it takes the world rotation into the
	// parent's space. Swapping the factors would give a different rotation.
	transform.Rotation = EulerFromQuaternion(glm::quat_cast(basis) * *rotation);
}

// Returns null when the scene has no physics state or no 3D world, and the operations below use
// that to do nothing outside a run.
PhysicsWorld* ScenePhysics3D::GetWorld(const Scene& scene)
{
	const ScenePhysicsState* state = ScenePhysics::FindState(scene);
	return state ? state->World3D.get() : nullptr;
}

void ScenePhysics3D::OnPhysicsStart(Scene& scene)
{
	MemoryCategoryScope category(MemoryCategoryPhysics);
	// The new world takes the old one's place before the old one goes.
	std::unique_ptr<PhysicsWorld>& slot = ScenePhysics::State(scene).World3D;
	std::unique_ptr<PhysicsWorld> previous = std::exchange(slot, PhysicsWorld::Init(DefaultGravity3D));
	if (previous)
		previous->Shutdown();
	PhysicsWorld& world = *slot;

	EntityRegistry& registry = scene.Registry;
	const Ref<Scene> self(&scene);
	// Bodies come first because CreateJoints needs their ids. CreateBody3D finds the world through
	// GetWorld, so the new world must already be in its slot at this point.
	for (EntityId id : registry.ViewOf<Rigidbody3DComponent, TransformComponent>())
		CreateBody3D(scene, Entity(id, self));
	CreateJoints(scene, world, nullptr);
	CreateCharacters(scene, registry, world, nullptr);
	CreateHeightFields(scene, registry, world, nullptr);
}

// Adds joints, characters and height fields for the listed entities only. It makes no rigid
// bodies, so CreateBody3D has to run for these entities beforehand or their joints are skipped.
void ScenePhysics3D::BuildSpawned(Scene& scene, const std::vector<EntityId>& spawned)
{
	PhysicsWorld* world = GetWorld(scene);
	if (!world)
		return;
	MemoryCategoryScope category(MemoryCategoryPhysics);
	CreateJoints(scene, *world, &spawned);
	CreateCharacters(scene, scene.Registry, *world, &spawned);
	CreateHeightFields(scene, scene.Registry, *world, &spawned);
}

// One fixed step: update which bodies and characters are active, push outside pose changes into
// the world, simulate, write the results back to the transforms, then deliver contacts. Pushing
// must come before the step and writing back after it, or changes made by scripts would be
// overwritten.
void ScenePhysics3D::Do3DPhysics(Scene& scene, float fixedStep)
{
	ZV_PROFILE_SCOPE("void Scene::Do3DPhysics(float)");
	ScenePhysicsState* state = ScenePhysics::FindState(scene);
	if (!state || !state->World3D)
		return;
	PhysicsWorld& world = *state->World3D;
	EntityRegistry& registry = scene.Registry;
	ComponentPool<Rigidbody3DComponent>* bodies = registry.GetPool<Rigidbody3DComponent>();
	ComponentPool<CharacterController3DComponent>* characters = registry.GetPool<CharacterController3DComponent>();

	// The index is tested before it is lowered, so the loop runs from the last element to 0
	// without wrapping below zero. A missing pool counts as empty.
	for (size_t i = bodies ? bodies->Size() : 0; i-- > 0;)
	{
		const Rigidbody3DComponent& rigidbody = bodies->At(i);
		const EntityId id = bodies->Packed()[i];
		// Worked out afresh each step, so changes to the rigid body, its colliders or the
		// hierarchy take effect without anyone having to notify physics.
		if (rigidbody.BodyID != -1)
			world.SetBodyEnabled(rigidbody.BodyID, rigidbody.Enabled && AnyCollider3DEnabled(registry, id) && ActiveInHierarchy(registry, id));
	}
	for (size_t i = characters ? characters->Size() : 0; i-- > 0;)
		if (characters->At(i).CharacterIndex != -1)
			world.SetCharacterEnabled(characters->At(i).CharacterIndex, ActiveInHierarchy(registry, characters->Packed()[i]));

	// Poses changed outside physics (scripts, animation, reparenting) reach the world.
	for (size_t i = bodies ? bodies->Size() : 0; i-- > 0;)
	{
		Rigidbody3DComponent& rigidbody = bodies->At(i);
		const TransformComponent* transform = registry.TryGet<TransformComponent>(bodies->Packed()[i]);
		if (rigidbody.BodyID == -1 || !transform)
			continue;
		glm::vec3 position, scale;
		glm::quat rotation;
		// A pose that cannot reach the body leaves it where it is; the write-back then replaces it.
		if (!FinitePose3D(scene, bodies->Packed()[i], "body", *transform, position, rotation, scale))
			continue;
		// The last pose is the one physics itself wrote, so simulated motion does not look like an
		// outside change. Only a real difference is sent to the body.
		if (Moved(position, rigidbody.LastPosition) || Turned(rotation, rigidbody.LastRotation))
		{
			world.SetBodyTransform(rigidbody.BodyID, position, rotation);
			rigidbody.LastPosition = position;
			rigidbody.LastRotation = rotation;
		}
	}
	for (size_t i = characters ? characters->Size() : 0; i-- > 0;)
	{
		CharacterController3DComponent& controller = characters->At(i);
		const TransformComponent* transform = registry.TryGet<TransformComponent>(characters->Packed()[i]);
		if (controller.CharacterIndex == -1 || !transform)
			continue;
		// Characters follow outside changes of position only; a changed rotation is not passed to
		// the world.
		const glm::vec3 position(transform->GetWorldTransform()[3]);
		if (Moved(position, controller.LastPosition) && PhysicsInput(scene, characters->Packed()[i], "character").Finite("world position", position))
		{
			world.SetCharacterPosition(controller.CharacterIndex, position);
			controller.LastPosition = position;
		}
	}

	world.Step(fixedStep);

	for (size_t i = bodies ? bodies->Size() : 0; i-- > 0;)
	{
		Rigidbody3DComponent& rigidbody = bodies->At(i);
		TransformComponent* transform = registry.TryGet<TransformComponent>(bodies->Packed()[i]);
		// Static bodies are never written back, so their transforms stay under the control of
		// scenes and scripts.
		const bool moves = rigidbody.Type == int32_t(BodyType3D::Dynamic) || rigidbody.Type == int32_t(BodyType3D::Kinematic);
		if (rigidbody.BodyID == -1 || !transform || !moves)
			continue;
		// Starting from the last known pose keeps both values defined whatever the call writes.
		glm::vec3 position = rigidbody.LastPosition;
		glm::quat rotation = rigidbody.LastRotation;
		world.GetBodyTransform(rigidbody.BodyID, position, rotation);
		SetWorldTransform3D(registry, *transform, position, &rotation);
		// Remembering the pose just written is what keeps the next step from taking it for an
		// outside move.
		rigidbody.LastPosition = position;
		rigidbody.LastRotation = rotation;
		rigidbody.Velocity = world.GetLinearVelocity(rigidbody.BodyID);
		rigidbody.AngularVelocity = world.GetAngularVelocity(rigidbody.BodyID);
	}
	for (size_t i = characters ? characters->Size() : 0; i-- > 0;)
	{
		CharacterController3DComponent& controller = characters->At(i);
		TransformComponent* transform = registry.TryGet<TransformComponent>(characters->Packed()[i]);
		if (controller.CharacterIndex == -1 || !transform)
			continue;
		controller.LastPosition = world.GetCharacterPosition(controller.CharacterIndex);
		// The null rotation keeps the facing that scripts or animation gave the character.
		SetWorldTransform3D(registry, *transform, controller.LastPosition, nullptr);
	}

	static const std::string triggerEnter("OnTriggerEnter"), triggerExit("OnTriggerExit");
	static const std::string collisionEnter("OnCollisionEnter"), collisionExit("OnCollisionExit");
	// The list belongs to the physics state and is used again each step, so its storage can be
	// kept between steps. Events are delivered after the write-back, so handlers see the
	// transforms of the finished step.
	std::vector<ContactEvent>& events = state->ContactEvents;
	world.TakeContactEvents(events);
	if (events.empty())
		return;
	const Ref<Scene> self(&scene);
	// Checked at each record: a handler may destroy an entity that later records name.
	for (const ContactEvent& event : events)
	{
		// Only the low 32 bits hold the entity handle, matching the widened id stored as user data
		// when the body was made.
		const EntityId a = EntityId(event.UserDataA & 0xFFFFFFFFu);
		const EntityId b = EntityId(event.UserDataB & 0xFFFFFFFFu);
		if (IsNullEntity(a) || IsNullEntity(b) || !registry.Valid(a) || !registry.Valid(b))
			continue;
		// The two flags select one of four script methods: a trigger contact that ends calls
		// OnTriggerExit, and a solid contact that begins calls OnCollisionEnter.
		const std::string& method = event.IsTrigger ? (event.IsEnter ? triggerEnter : triggerExit) : (event.IsEnter ? collisionEnter : collisionExit);
		ScenePhysics::DispatchCollisionEvent(scene, Entity(a, self), Entity(b, self), method);
	}
	events.clear();
}

void ScenePhysics3D::ApplyForce(Scene& scene, const Entity& entity, const glm::vec3& force)
{
	PhysicsWorld* world = GetWorld(scene);
	const auto* rigidbody = scene.Registry.TryGet<Rigidbody3DComponent>(entity.GetHandle());
	// The tests run from left to right, so the force is checked only when there is a body to
	// receive it. A force that is not finite is dropped, and the quoted name identifies the script
	// call in reports.
	if (rigidbody && world && rigidbody->BodyID != -1 && PhysicsInput(scene, entity.GetHandle(), "Rigidbody3DComponent_AddForce").Finite("force", force))
		world->AddForce(rigidbody->BodyID, force);
}

void ScenePhysics3D::ApplyImpulse(Scene& scene, const Entity& entity, const glm::vec3& impulse)
{
	PhysicsWorld* world = GetWorld(scene);
	const auto* rigidbody = scene.Registry.TryGet<Rigidbody3DComponent>(entity.GetHandle());
	if (rigidbody && world && rigidbody->BodyID != -1 && PhysicsInput(scene, entity.GetHandle(), "Rigidbody3DComponent_AddImpulse").Finite("impulse", impulse))
		world->AddImpulse(rigidbody->BodyID, impulse);
}

void ScenePhysics3D::SetVelocity(Scene& scene, const Entity& entity, const glm::vec3& velocity)
{
	auto* rigidbody = scene.Registry.TryGet<Rigidbody3DComponent>(entity.GetHandle());
	if (!rigidbody)
		return;
	// The component is updated even without a world or a body, so scripts can read the value back.
	// For moving bodies the next step replaces it with the simulated velocity.
	rigidbody->Velocity = velocity;
	PhysicsWorld* world = GetWorld(scene);
	if (world && rigidbody->BodyID != -1 && PhysicsInput(scene, entity.GetHandle(), "Rigidbody3DComponent_SetVelocity").Finite("velocity", velocity))
		world->SetLinearVelocity(rigidbody->BodyID, velocity);
}

void ScenePhysics3D::SetAngularVelocity(Scene& scene, const Entity& entity, const glm::vec3& velocity)
{
	auto* rigidbody = scene.Registry.TryGet<Rigidbody3DComponent>(entity.GetHandle());
	if (!rigidbody)
		return;
	// Handled like the linear velocity: stored first, sent to the body if there is one, and
	// replaced by the write-back of the next step.
	rigidbody->AngularVelocity = velocity;
	PhysicsWorld* world = GetWorld(scene);
	if (world && rigidbody->BodyID != -1 && PhysicsInput(scene, entity.GetHandle(), "Rigidbody3DComponent_SetAngularVelocity").Finite("velocity", velocity))
		world->SetAngularVelocity(rigidbody->BodyID, velocity);
}

void ScenePhysics3D::SetGravityScale(Scene& scene, const Entity& entity, float scale)
{
	auto* rigidbody = scene.Registry.TryGet<Rigidbody3DComponent>(entity.GetHandle());
	if (!rigidbody)
		return;
	// Kept in the component because BuildBody reads it: a scale set before the body exists takes
	// effect when the body is made.
	rigidbody->GravityScale = scale;
	PhysicsWorld* world = GetWorld(scene);
	if (world && rigidbody->BodyID != -1 && PhysicsInput(scene, entity.GetHandle(), "Rigidbody3DComponent_SetGravityScale").Finite("scale", scale))
		world->SetGravityFactor(rigidbody->BodyID, scale);
}

void ScenePhysics3D::MovePosition(Scene& scene, const Entity& entity, const glm::vec3& position)
{
	PhysicsWorld* world = GetWorld(scene);
	const auto* rigidbody = scene.Registry.TryGet<Rigidbody3DComponent>(entity.GetHandle());
	if (!rigidbody || !world || rigidbody->BodyID == -1 || !PhysicsInput(scene, entity.GetHandle(), "Rigidbody3DComponent_MovePosition").Finite("position", position))
		return;
	// The current pose is read only for its rotation, so that the move leaves the body's
	// orientation as it is. The last pose serves as the starting value.
	glm::vec3 current = rigidbody->LastPosition;
	glm::quat rotation = rigidbody->LastRotation;
	world->GetBodyTransform(rigidbody->BodyID, current, rotation);
	world->SetBodyTransform(rigidbody->BodyID, position, rotation);
	// The pose kept for the next step stays, so that step places the body at the transform.
	if (auto* transform = scene.Registry.TryGet<TransformComponent>(entity.GetHandle()))
		transform->Translation = position;
}

glm::vec3 ScenePhysics3D::GetCharacterVelocity(const Scene& scene, const Entity& entity)
{
	PhysicsWorld* world = GetWorld(scene);
	const auto* controller = scene.Registry.TryGet<CharacterController3DComponent>(entity.GetHandle());
	// Zero is also the answer when there is no world or no character, so callers cannot tell that
	// apart from standing still.
	if (!controller || !world || controller->CharacterIndex == -1)
		return glm::vec3(0.0f);
	return world->GetCharacterVelocity(controller->CharacterIndex);
}

void ScenePhysics3D::SetCharacterVelocity(Scene& scene, const Entity& entity, const glm::vec3& velocity)
{
	PhysicsWorld* world = GetWorld(scene);
	const auto* controller = scene.Registry.TryGet<CharacterController3DComponent>(entity.GetHandle());
	// Unlike the rigid body setters, this stores nothing in the component: without a character in
	// the world the value is lost.
	if (controller && world && controller->CharacterIndex != -1
		&& PhysicsInput(scene, entity.GetHandle(), "CharacterController3DComponent_SetVelocity").Finite("velocity", velocity))
		world->SetCharacterVelocity(controller->CharacterIndex, velocity);
}

bool ScenePhysics3D::IsCharacterGrounded(const Scene& scene, const Entity& entity)
{
	PhysicsWorld* world = GetWorld(scene);
	const auto* controller = scene.Registry.TryGet<CharacterController3DComponent>(entity.GetHandle());
	if (!controller || !world || controller->CharacterIndex == -1)
		return false;
	// Only the OnGround state counts; any other ground state gives false, as does a missing
	// character.
	return world->GetCharacterGroundState(controller->CharacterIndex) == CharacterGroundState::OnGround;
}

}
