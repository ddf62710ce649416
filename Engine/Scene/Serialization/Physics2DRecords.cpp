#include "Scene/Serialization/ColliderFields.h"
#include "Scene/Serialization/ComponentRecord.h"
#include "Physics/PhysicsComponents2D.h"

namespace Zelvane {

using namespace Yaml;

namespace {

	const auto s_RigidbodyFields = std::make_tuple(
		Def("Enabled", &Rigidbody2DComponent::Enabled, true),
		Def("Type", &Rigidbody2DComponent::Type, 0),
		Def("FixedRotation", &Rigidbody2DComponent::FixedRotation, false),
		Def("GravityScale", &Rigidbody2DComponent::GravityScale, 1.0f),
		Def("IsBullet", &Rigidbody2DComponent::IsBullet, false));

	const auto s_BoxFields = std::tuple_cat(std::make_tuple(
		Def("Enabled", &BoxCollider2DComponent::Enabled, true),
		Def("IsTrigger", &BoxCollider2DComponent::IsTrigger, false),
		Def("Offset", &BoxCollider2DComponent::Offset, glm::vec2(0.0f)),
		Def("Size", &BoxCollider2DComponent::Size, glm::vec2(0.5f))),
		MaterialFields<BoxCollider2DComponent>());

	const auto s_CircleFields = std::tuple_cat(std::make_tuple(
		Def("Enabled", &CircleCollider2DComponent::Enabled, true),
		Def("IsTrigger", &CircleCollider2DComponent::IsTrigger, false),
		Def("Offset", &CircleCollider2DComponent::Offset, glm::vec2(0.0f)),
		Def("Radius", &CircleCollider2DComponent::Radius, 0.5f)),
		MaterialFields<CircleCollider2DComponent>());

	// Polygon, capsule and edge blocks begin with IsTrigger.
	const auto s_PolygonHead = std::make_tuple(
		Def("IsTrigger", &PolygonCollider2DComponent::IsTrigger, false),
		Def("Enabled", &PolygonCollider2DComponent::Enabled, true),
		Def("Offset", &PolygonCollider2DComponent::Offset, glm::vec2(0.0f)));
	const auto s_PolygonTail = MaterialFields<PolygonCollider2DComponent>();

	const auto s_CapsuleFields = std::tuple_cat(std::make_tuple(
		Def("IsTrigger", &CapsuleCollider2DComponent::IsTrigger, false),
		Def("Enabled", &CapsuleCollider2DComponent::Enabled, true),
		Def("Offset", &CapsuleCollider2DComponent::Offset, glm::vec2(0.0f)),
		Def("Size", &CapsuleCollider2DComponent::Size, glm::vec2(0.5f, 1.0f)),
		Def("Direction", &CapsuleCollider2DComponent::Direction, 0)),
		MaterialFields<CapsuleCollider2DComponent>());

	const auto s_EdgeHead = std::make_tuple(
		Def("IsTrigger", &EdgeCollider2DComponent::IsTrigger, false),
		Def("Enabled", &EdgeCollider2DComponent::Enabled, true),
		Def("Offset", &EdgeCollider2DComponent::Offset, glm::vec2(0.0f)));
	const auto s_EdgeTail = std::tuple_cat(std::make_tuple(
		Def("Loop", &EdgeCollider2DComponent::Loop, false)),
		SurfaceFields<EdgeCollider2DComponent>());

	// A point list replaces the default points; each item must be exactly two numbers.
	void ReadPoints(const YAML::Node& block, std::vector<glm::vec2>& points)
	{
		const YAML::Node list = block["Points"];
		if (!list)
			return;
		points.clear();
		for (const YAML::Node& point : list)
			points.push_back(ReadStrict<glm::vec2>(point));
	}

	void WritePoints(YAML::Emitter& out, const std::vector<glm::vec2>& points)
	{
		out << YAML::Key << "Points" << YAML::Value << YAML::BeginSeq;
		for (const glm::vec2& point : points)
			out << point;
		out << YAML::EndSeq;
	}

	template<typename C, const auto& Head, const auto& Tail>
	void WriteWithPoints(YAML::Emitter& out, const Entity& entity)
	{
		const C& collider = entity.GetComponent<C>();
		out << YAML::BeginMap;
		WriteFields(out, collider, Head);
		WritePoints(out, collider.Points);
		WriteFields(out, collider, Tail);
		out << YAML::EndMap;
	}

	template<typename C, const auto& Head, const auto& Tail>
	void ReadWithPoints(const YAML::Node& block, Entity& entity, RecordReadContext&)
	{
		C& collider = entity.AddComponent<C>();
		ReadFields(block, collider, Head);
		ReadPoints(block, collider.Points);
		ReadFields(block, collider, Tail);
	}

	const auto s_DistanceJointFields = std::make_tuple(
		Def("Enabled", &DistanceJoint2DComponent::Enabled, true),
		Def("ConnectedBody", &DistanceJoint2DComponent::ConnectedBody, 0),
		Def("LocalAnchorA", &DistanceJoint2DComponent::LocalAnchorA, glm::vec2(0.0f)),
		Def("LocalAnchorB", &DistanceJoint2DComponent::LocalAnchorB, glm::vec2(0.0f)),
		Def("CollideConnected", &DistanceJoint2DComponent::CollideConnected, false),
		Def("AutoLength", &DistanceJoint2DComponent::AutoLength, true),
		Def("Length", &DistanceJoint2DComponent::Length, 1.0f),
		Def("EnableSpring", &DistanceJoint2DComponent::EnableSpring, false),
		Def("Hertz", &DistanceJoint2DComponent::Hertz, 4.0f),
		Def("DampingRatio", &DistanceJoint2DComponent::DampingRatio, 0.5f),
		Def("EnableLimit", &DistanceJoint2DComponent::EnableLimit, false),
		Def("MinLength", &DistanceJoint2DComponent::MinLength, 0.0f),
		Def("MaxLength", &DistanceJoint2DComponent::MaxLength, 2.0f));

	const auto s_HingeJointFields = std::make_tuple(
		Def("Enabled", &HingeJoint2DComponent::Enabled, true),
		Def("ConnectedBody", &HingeJoint2DComponent::ConnectedBody, 0),
		Def("LocalAnchorA", &HingeJoint2DComponent::LocalAnchorA, glm::vec2(0.0f)),
		Def("CollideConnected", &HingeJoint2DComponent::CollideConnected, false),
		Def("EnableLimit", &HingeJoint2DComponent::EnableLimit, false),
		Def("LowerAngle", &HingeJoint2DComponent::LowerAngle, 0.0f),
		Def("UpperAngle", &HingeJoint2DComponent::UpperAngle, 0.0f),
		Def("EnableMotor", &HingeJoint2DComponent::EnableMotor, false),
		Def("MotorSpeed", &HingeJoint2DComponent::MotorSpeed, 0.0f),
		Def("MaxMotorTorque", &HingeJoint2DComponent::MaxMotorTorque, 0.0f));

	const auto s_SliderJointFields = std::make_tuple(
		Def("Enabled", &SliderJoint2DComponent::Enabled, true),
		Def("ConnectedBody", &SliderJoint2DComponent::ConnectedBody, 0),
		Def("LocalAnchorA", &SliderJoint2DComponent::LocalAnchorA, glm::vec2(0.0f)),
		Def("Axis", &SliderJoint2DComponent::Axis, glm::vec2(1.0f, 0.0f)),
		Def("CollideConnected", &SliderJoint2DComponent::CollideConnected, false),
		Def("EnableLimit", &SliderJoint2DComponent::EnableLimit, false),
		Def("LowerTranslation", &SliderJoint2DComponent::LowerTranslation, 0.0f),
		Def("UpperTranslation", &SliderJoint2DComponent::UpperTranslation, 0.0f),
		Def("EnableMotor", &SliderJoint2DComponent::EnableMotor, false),
		Def("MotorSpeed", &SliderJoint2DComponent::MotorSpeed, 0.0f),
		Def("MaxMotorForce", &SliderJoint2DComponent::MaxMotorForce, 0.0f));

	const auto s_WeldJointFields = std::make_tuple(
		Def("Enabled", &WeldJoint2DComponent::Enabled, true),
		Def("ConnectedBody", &WeldJoint2DComponent::ConnectedBody, 0),
		Def("LocalAnchorA", &WeldJoint2DComponent::LocalAnchorA, glm::vec2(0.0f)),
		Def("CollideConnected", &WeldJoint2DComponent::CollideConnected, false),
		Def("LinearHertz", &WeldJoint2DComponent::LinearHertz, 0.0f),
		Def("AngularHertz", &WeldJoint2DComponent::AngularHertz, 0.0f),
		Def("LinearDampingRatio", &WeldJoint2DComponent::LinearDampingRatio, 0.0f),
		Def("AngularDampingRatio", &WeldJoint2DComponent::AngularDampingRatio, 0.0f));

}

void AddPhysics2DRecords(std::vector<ComponentRecord>& records)
{
	records.push_back(TableRecord<Rigidbody2DComponent, s_RigidbodyFields>("Rigidbody2DComponent"));
	records.push_back(TableRecord<BoxCollider2DComponent, s_BoxFields>("BoxCollider2DComponent"));
	records.push_back(TableRecord<CircleCollider2DComponent, s_CircleFields>("CircleCollider2DComponent"));
	records.push_back({ "PolygonCollider2DComponent", &HasComponentOf<PolygonCollider2DComponent>,
		&WriteWithPoints<PolygonCollider2DComponent, s_PolygonHead, s_PolygonTail>,
		&ReadWithPoints<PolygonCollider2DComponent, s_PolygonHead, s_PolygonTail> });
	records.push_back(TableRecord<CapsuleCollider2DComponent, s_CapsuleFields>("CapsuleCollider2DComponent"));
	records.push_back({ "EdgeCollider2DComponent", &HasComponentOf<EdgeCollider2DComponent>,
		&WriteWithPoints<EdgeCollider2DComponent, s_EdgeHead, s_EdgeTail>,
		&ReadWithPoints<EdgeCollider2DComponent, s_EdgeHead, s_EdgeTail> });
	records.push_back(TableRecord<DistanceJoint2DComponent, s_DistanceJointFields>("DistanceJoint2DComponent"));
	records.push_back(TableRecord<HingeJoint2DComponent, s_HingeJointFields>("HingeJoint2DComponent"));
	records.push_back(TableRecord<SliderJoint2DComponent, s_SliderJointFields>("SliderJoint2DComponent"));
	records.push_back(TableRecord<WeldJoint2DComponent, s_WeldJointFields>("WeldJoint2DComponent"));
}

}
