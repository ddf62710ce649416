/*
 * Maps the 2D rigid body, collider and joint components to and from YAML blocks. Flat components
 * are one table each, and colliders append a shared set of surface or material keys to their own.
 * Polygon and edge colliders also hold a list of points, so their tables are split into a head and
 * a tail, and a pair of templates puts the points between them. AddPhysics2DRecords appends one
 * record per component to the caller's list.
 */
#include "Scene/Serialization/ColliderFields.h"
#include "Scene/Serialization/ComponentRecord.h"
#include "Physics/PhysicsComponents2D.h"

namespace Zelvane {

using namespace Yaml;

namespace {

	// Each field falls back on its own to the value in a default-made body, so a block may give
	// only the keys it needs.
	const auto s_RigidbodyFields = std::make_tuple(
		Def("Enabled", &Rigidbody2DComponent::Enabled),
		Def("Type", &Rigidbody2DComponent::Type),
		Def("FixedRotation", &Rigidbody2DComponent::FixedRotation),
		Def("GravityScale", &Rigidbody2DComponent::GravityScale),
		Def("IsBullet", &Rigidbody2DComponent::IsBullet));

	// tuple_cat joins the collider's own keys and the shared material keys into one table, so the
	// material keys are written last and the collider still counts as flat.
	const auto s_BoxFields = std::tuple_cat(std::make_tuple(
		Def("Enabled", &BoxCollider2DComponent::Enabled),
		Def("IsTrigger", &BoxCollider2DComponent::IsTrigger),
		Def("Offset", &BoxCollider2DComponent::Offset),
		Def("Size", &BoxCollider2DComponent::Size)),
		MaterialFields<BoxCollider2DComponent>());

	// Differs from the box only in its shape key, Radius in place of Size.
	const auto s_CircleFields = std::tuple_cat(std::make_tuple(
		Def("Enabled", &CircleCollider2DComponent::Enabled),
		Def("IsTrigger", &CircleCollider2DComponent::IsTrigger),
		Def("Offset", &CircleCollider2DComponent::Offset),
		Def("Radius", &CircleCollider2DComponent::Radius)),
		MaterialFields<CircleCollider2DComponent>());

	// Polygon, capsule and edge blocks begin with IsTrigger.
	const auto s_PolygonHead = std::make_tuple(
		Def("IsTrigger", &PolygonCollider2DComponent::IsTrigger),
		Def("Enabled", &PolygonCollider2DComponent::Enabled),
		Def("Offset", &PolygonCollider2DComponent::Offset));
	// Kept apart from the head so that Points can be written between Offset and the material keys.
	const auto s_PolygonTail = MaterialFields<PolygonCollider2DComponent>();

	// Has no point list, so unlike the polygon it fits in a single table.
	const auto s_CapsuleFields = std::tuple_cat(std::make_tuple(
		Def("IsTrigger", &CapsuleCollider2DComponent::IsTrigger),
		Def("Enabled", &CapsuleCollider2DComponent::Enabled),
		Def("Offset", &CapsuleCollider2DComponent::Offset),
		Def("Size", &CapsuleCollider2DComponent::Size),
		Def("Direction", &CapsuleCollider2DComponent::Direction)),
		MaterialFields<CapsuleCollider2DComponent>());

	const auto s_EdgeHead = std::make_tuple(
		Def("IsTrigger", &EdgeCollider2DComponent::IsTrigger),
		Def("Enabled", &EdgeCollider2DComponent::Enabled),
		Def("Offset", &EdgeCollider2DComponent::Offset));
	// Loop comes after the points in the file. The edge takes its shared keys from SurfaceFields,
	// not from MaterialFields as the other colliders do.
	const auto s_EdgeTail = std::tuple_cat(std::make_tuple(
		Def("Loop", &EdgeCollider2DComponent::Loop)),
		SurfaceFields<EdgeCollider2DComponent>());

	// A point list replaces the default points; each item must be exactly two numbers.
	void ReadPoints(const YAML::Node& block, std::vector<glm::vec2>& points)
	{
		// Looked up by key, so the list may stand anywhere in the block.
		const YAML::Node list = block["Points"];
		// Without the key the collider keeps the points it was made with, which is not the same as
		// an empty list.
		if (!list)
			return;
		// Clearing comes first so that the file's points are not added to the default ones: a list
		// of two points gives exactly two, and an empty list gives none.
		points.clear();
		for (const YAML::Node& point : list)
			points.push_back(ReadStrict<glm::vec2>(point));
	}

	void WritePoints(YAML::Emitter& out, const std::vector<glm::vec2>& points)
	{
		// The key is written even for an empty list. Were it left out, ReadPoints would keep the
		// default points and an emptied collider would come back with them.
		out << YAML::Key << "Points" << YAML::Value << YAML::BeginSeq;
		for (const glm::vec2& point : points)
			out << point;
		out << YAML::EndSeq;
	}

	// Shared by the colliders with points. C must have a Points member, and Head and Tail are its
	// two tables, bound at compile time so that each use is a plain function whose address fits in
	// a record.
	template<typename C, const auto& Head, const auto& Tail>
	void WriteWithPoints(YAML::Emitter& out, const Entity& entity)
	{
		const C& collider = entity.GetComponent<C>();
		out << YAML::BeginMap;
		// Head, points and tail go into the same open map; the split sets the key order and adds
		// no nesting.
		WriteFields(out, collider, Head);
		WritePoints(out, collider.Points);
		WriteFields(out, collider, Tail);
		out << YAML::EndMap;
	}

	// The reading twin of WriteWithPoints and must be given the same two tables, or keys that were
	// written would not be read back.
	template<typename C, const auto& Head, const auto& Tail>
	void ReadWithPoints(const YAML::Node& block, Entity& entity, RecordReadContext&)
	{
		// The component is added with its default points, which ReadPoints then replaces or keeps.
		C& collider = entity.AddComponent<C>();
		ReadFields(block, collider, Head);
		ReadPoints(block, collider.Points);
		ReadFields(block, collider, Tail);
	}

	// Switches and the values they govern are stored independently: Length is written even when
	// AutoLength is on, and both limits even when EnableLimit is off, so saved settings survive
	// being switched off.
	const auto s_DistanceJointFields = std::make_tuple(
		Def("Enabled", &DistanceJoint2DComponent::Enabled),
		Def("ConnectedBody", &DistanceJoint2DComponent::ConnectedBody),
		Def("LocalAnchorA", &DistanceJoint2DComponent::LocalAnchorA),
		Def("LocalAnchorB", &DistanceJoint2DComponent::LocalAnchorB),
		Def("CollideConnected", &DistanceJoint2DComponent::CollideConnected),
		Def("AutoLength", &DistanceJoint2DComponent::AutoLength),
		Def("Length", &DistanceJoint2DComponent::Length),
		Def("EnableSpring", &DistanceJoint2DComponent::EnableSpring),
		Def("Hertz", &DistanceJoint2DComponent::Hertz),
		Def("DampingRatio", &DistanceJoint2DComponent::DampingRatio),
		Def("EnableLimit", &DistanceJoint2DComponent::EnableLimit),
		Def("MinLength", &DistanceJoint2DComponent::MinLength),
		Def("MaxLength", &DistanceJoint2DComponent::MaxLength));

	// Stores LocalAnchorA only; there is no key for a second anchor, unlike the distance joint.
	// The limits are angles here.
	const auto s_HingeJointFields = std::make_tuple(
		Def("Enabled", &HingeJoint2DComponent::Enabled),
		Def("ConnectedBody", &HingeJoint2DComponent::ConnectedBody),
		Def("LocalAnchorA", &HingeJoint2DComponent::LocalAnchorA),
		Def("CollideConnected", &HingeJoint2DComponent::CollideConnected),
		Def("EnableLimit", &HingeJoint2DComponent::EnableLimit),
		Def("LowerAngle", &HingeJoint2DComponent::LowerAngle),
		Def("UpperAngle", &HingeJoint2DComponent::UpperAngle),
		Def("EnableMotor", &HingeJoint2DComponent::EnableMotor),
		Def("MotorSpeed", &HingeJoint2DComponent::MotorSpeed),
		Def("MaxMotorTorque", &HingeJoint2DComponent::MaxMotorTorque));

	// Has an Axis key, and its limits are translations where the hinge has angles; the motor
	// likewise has a maximum force in place of a torque.
	const auto s_SliderJointFields = std::make_tuple(
		Def("Enabled", &SliderJoint2DComponent::Enabled),
		Def("ConnectedBody", &SliderJoint2DComponent::ConnectedBody),
		Def("LocalAnchorA", &SliderJoint2DComponent::LocalAnchorA),
		Def("Axis", &SliderJoint2DComponent::Axis),
		Def("CollideConnected", &SliderJoint2DComponent::CollideConnected),
		Def("EnableLimit", &SliderJoint2DComponent::EnableLimit),
		Def("LowerTranslation", &SliderJoint2DComponent::LowerTranslation),
		Def("UpperTranslation", &SliderJoint2DComponent::UpperTranslation),
		Def("EnableMotor", &SliderJoint2DComponent::EnableMotor),
		Def("MotorSpeed", &SliderJoint2DComponent::MotorSpeed),
		Def("MaxMotorForce", &SliderJoint2DComponent::MaxMotorForce));

	// Linear and angular stiffness have separate keys, so one may be given while the other falls
	// back to its default.
	const auto s_WeldJointFields = std::make_tuple(
		Def("Enabled", &WeldJoint2DComponent::Enabled),
		Def("ConnectedBody", &WeldJoint2DComponent::ConnectedBody),
		Def("LocalAnchorA", &WeldJoint2DComponent::LocalAnchorA),
		Def("CollideConnected", &WeldJoint2DComponent::CollideConnected),
		Def("LinearHertz", &WeldJoint2DComponent::LinearHertz),
		Def("AngularHertz", &WeldJoint2DComponent::AngularHertz),
		Def("LinearDampingRatio", &WeldJoint2DComponent::LinearDampingRatio),
		Def("AngularDampingRatio", &WeldJoint2DComponent::AngularDampingRatio));

}

// The order of these calls is the order of the records in the caller's list, after whatever it
// already holds.
void AddPhysics2DRecords(std::vector<ComponentRecord>& records)
{
	records.push_back(TableRecord<Rigidbody2DComponent, s_RigidbodyFields>("Rigidbody2DComponent"));
	records.push_back(TableRecord<BoxCollider2DComponent, s_BoxFields>("BoxCollider2DComponent"));
	records.push_back(TableRecord<CircleCollider2DComponent, s_CircleFields>("CircleCollider2DComponent"));
	// Built by hand because TableRecord takes a single table and knows nothing of the points. The
	// writer and the reader must name the same head and tail.
	records.push_back({ "PolygonCollider2DComponent", &HasComponentOf<PolygonCollider2DComponent>,
		&WriteWithPoints<PolygonCollider2DComponent, s_PolygonHead, s_PolygonTail>,
		&ReadWithPoints<PolygonCollider2DComponent, s_PolygonHead, s_PolygonTail> });
	records.push_back(TableRecord<CapsuleCollider2DComponent, s_CapsuleFields>("CapsuleCollider2DComponent"));
	records.push_back({ "EdgeCollider2DComponent", &HasComponentOf<EdgeCollider2DComponent>,
		&WriteWithPoints<EdgeCollider2DComponent, s_EdgeHead, s_EdgeTail>,
		&ReadWithPoints<EdgeCollider2DComponent, s_EdgeHead, s_EdgeTail> });
	// The joints are flat, so the table alone is enough for each of them.
	records.push_back(TableRecord<DistanceJoint2DComponent, s_DistanceJointFields>("DistanceJoint2DComponent"));
	records.push_back(TableRecord<HingeJoint2DComponent, s_HingeJointFields>("HingeJoint2DComponent"));
	records.push_back(TableRecord<SliderJoint2DComponent, s_SliderJointFields>("SliderJoint2DComponent"));
	records.push_back(TableRecord<WeldJoint2DComponent, s_WeldJointFields>("WeldJoint2DComponent"));
}

}
