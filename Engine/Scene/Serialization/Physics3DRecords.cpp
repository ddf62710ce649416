/*
 * Converts the 3D physics components to and from YAML. A component is described by a tuple of
 * entries that pair a key with a member pointer, and AddPhysics3DRecords turns these tuples into
 * ComponentRecords through TableRecord. Only the compound collider brings its own write and read
 * functions, because its list of shapes does not fit a flat table. The tables are constants passed
 * as template arguments, so they must stay objects with static storage, and renaming a key cuts
 * the link to scenes already saved with it.
 */
#include "Scene/Serialization/ColliderFields.h"
#include "Scene/Serialization/ComponentRecord.h"
#include "Physics/PhysicsComponents3D.h"

namespace Zelvane {

using namespace Yaml;

namespace {

	const auto s_RigidbodyFields = std::make_tuple(
		Def("Enabled", &Rigidbody3DComponent::Enabled),
		Def("Type", &Rigidbody3DComponent::Type),
		Def("FixedRotation", &Rigidbody3DComponent::FixedRotation),
		Def("GravityScale", &Rigidbody3DComponent::GravityScale),
		Def("IsTrigger", &Rigidbody3DComponent::IsTrigger));

	// tuple_cat puts the shared collider keys behind the component's own, so the table runs
	// Enabled, Offset, HalfExtents and then whatever MaterialFields supplies.
	const auto s_BoxFields = std::tuple_cat(std::make_tuple(
		Def("Enabled", &BoxCollider3DComponent::Enabled),
		Def("Offset", &BoxCollider3DComponent::Offset),
		Def("HalfExtents", &BoxCollider3DComponent::HalfExtents)),
		MaterialFields<BoxCollider3DComponent>());

	const auto s_SphereFields = std::tuple_cat(std::make_tuple(
		Def("Enabled", &SphereCollider3DComponent::Enabled),
		Def("Offset", &SphereCollider3DComponent::Offset),
		Def("Radius", &SphereCollider3DComponent::Radius)),
		MaterialFields<SphereCollider3DComponent>());

	// Takes SurfaceFields where most colliders take MaterialFields; the plane does the same.
	const auto s_MeshFields = std::tuple_cat(std::make_tuple(
		Def("Enabled", &MeshCollider3DComponent::Enabled)),
		SurfaceFields<MeshCollider3DComponent>());

	// Capsules and cylinders share their keys, and so do their tapered forms.
	template<typename C>
	const auto s_RoundFields = std::tuple_cat(std::make_tuple(
		Def("Enabled", &C::Enabled),
		Def("Offset", &C::Offset),
		Def("Radius", &C::Radius),
		Def("HalfHeight", &C::HalfHeight)),
		MaterialFields<C>());

	// C must have all five members named here, or the instantiation does not compile.
	template<typename C>
	const auto s_TaperedFields = std::tuple_cat(std::make_tuple(
		Def("Enabled", &C::Enabled),
		Def("Offset", &C::Offset),
		Def("TopRadius", &C::TopRadius),
		Def("BottomRadius", &C::BottomRadius),
		Def("HalfHeight", &C::HalfHeight)),
		MaterialFields<C>());

	const auto s_ConvexHullFields = std::tuple_cat(std::make_tuple(
		Def("Enabled", &ConvexHullCollider3DComponent::Enabled)),
		MaterialFields<ConvexHullCollider3DComponent>());

	const auto s_PlaneFields = std::tuple_cat(std::make_tuple(
		Def("Enabled", &PlaneCollider3DComponent::Enabled),
		Def("Normal", &PlaneCollider3DComponent::Normal),
		Def("Offset", &PlaneCollider3DComponent::Offset)),
		SurfaceFields<PlaneCollider3DComponent>());

	// Just the flat part of the component. The Shapes list is handled by WriteCompound and
	// ReadCompound.
	const auto s_CompoundFields = std::tuple_cat(std::make_tuple(
		Def("Enabled", &CompoundCollider3DComponent::Enabled)),
		MaterialFields<CompoundCollider3DComponent>());

	// One table serves every ShapeType: the type does not select the keys, so HalfExtents, Radius
	// and HalfHeight are handled side by side for a shape.
	const auto s_ShapeFields = std::make_tuple(
		Def("ShapeType", &CompoundShape::ShapeType),
		Def("Offset", &CompoundShape::Offset),
		Def("Rotation", &CompoundShape::Rotation),
		Def("HalfExtents", &CompoundShape::HalfExtents),
		Def("Radius", &CompoundShape::Radius),
		Def("HalfHeight", &CompoundShape::HalfHeight));

	void WriteCompound(YAML::Emitter& out, const Entity& entity)
	{
		const auto& compound = entity.GetComponent<CompoundCollider3DComponent>();
		out << YAML::BeginMap;
		WriteFields(out, compound, s_CompoundFields);
		// The sequence is opened even when there are no shapes, so the key is present with an
		// empty list.
		out << YAML::Key << "Shapes" << YAML::Value << YAML::BeginSeq;
		for (const CompoundShape& shape : compound.Shapes)
			WriteMap(out, shape, s_ShapeFields);
		out << YAML::EndSeq << YAML::EndMap;
	}

	void ReadCompound(const YAML::Node& block, Entity& entity, RecordReadContext&)
	{
		// The reference is used until the end of the function, so nothing in between may add or
		// remove components on this entity.
		auto& compound = entity.AddComponent<CompoundCollider3DComponent>();
		ReadFields(block, compound, s_CompoundFields);
		// Without the key the list stays as the constructor left it. Otherwise an item first
		// appends a new shape and then fills it in place, so three items add three shapes in file
		// order.
		if (const YAML::Node shapes = block["Shapes"])
			for (const YAML::Node& item : shapes)
				ReadFields(item, compound.Shapes.emplace_back(), s_ShapeFields);
	}

	const auto s_JointFields = std::make_tuple(
		Def("Enabled", &Joint3DComponent::Enabled),
		Def("JointType", &Joint3DComponent::JointType),
		Def("ConnectedEntity", &Joint3DComponent::ConnectedEntity),
		Def("Anchor", &Joint3DComponent::Anchor),
		Def("Axis", &Joint3DComponent::Axis),
		Def("MinDistance", &Joint3DComponent::MinDistance),
		Def("MaxDistance", &Joint3DComponent::MaxDistance),
		Def("CollideConnected", &Joint3DComponent::CollideConnected));

	const auto s_CharacterFields = std::make_tuple(
		Def("Enabled", &CharacterController3DComponent::Enabled),
		Def("Radius", &CharacterController3DComponent::Radius),
		Def("HalfHeight", &CharacterController3DComponent::HalfHeight),
		Def("Offset", &CharacterController3DComponent::Offset),
		Def("MaxSlopeAngle", &CharacterController3DComponent::MaxSlopeAngle));

}

// Appends to the list and leaves the records already in it alone. The string given to a record is
// the component's name in the file.
void AddPhysics3DRecords(std::vector<ComponentRecord>& records)
{
	records.push_back(TableRecord<Rigidbody3DComponent, s_RigidbodyFields>("Rigidbody3DComponent"));
	records.push_back(TableRecord<BoxCollider3DComponent, s_BoxFields>("BoxCollider3DComponent"));
	records.push_back(TableRecord<SphereCollider3DComponent, s_SphereFields>("SphereCollider3DComponent"));
	records.push_back(TableRecord<MeshCollider3DComponent, s_MeshFields>("MeshCollider3DComponent"));
	// Member pointers belong to one class, so the shared table is instantiated separately for
	// capsule and cylinder.
	records.push_back(TableRecord<CapsuleCollider3DComponent, s_RoundFields<CapsuleCollider3DComponent>>("CapsuleCollider3DComponent"));
	records.push_back(TableRecord<CylinderCollider3DComponent, s_RoundFields<CylinderCollider3DComponent>>("CylinderCollider3DComponent"));
	records.push_back(TableRecord<TaperedCapsuleCollider3DComponent, s_TaperedFields<TaperedCapsuleCollider3DComponent>>("TaperedCapsuleCollider3DComponent"));
	records.push_back(TableRecord<TaperedCylinderCollider3DComponent, s_TaperedFields<TaperedCylinderCollider3DComponent>>("TaperedCylinderCollider3DComponent"));
	records.push_back(TableRecord<ConvexHullCollider3DComponent, s_ConvexHullFields>("ConvexHullCollider3DComponent"));
	records.push_back(TableRecord<PlaneCollider3DComponent, s_PlaneFields>("PlaneCollider3DComponent"));
	// Built by hand in the order name, presence test, writer, reader. WriteCompound fetches the
	// component without checking, so the presence test has to come first.
	records.push_back({ "CompoundCollider3DComponent", &HasComponentOf<CompoundCollider3DComponent>, &WriteCompound, &ReadCompound });
	records.push_back(TableRecord<Joint3DComponent, s_JointFields>("Joint3DComponent"));
	records.push_back(TableRecord<CharacterController3DComponent, s_CharacterFields>("CharacterController3DComponent"));
}

}
