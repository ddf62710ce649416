/*
 * Gathers the component records of all families and puts them into two orders, one for reading
 * entity blocks and one for writing them. The orders are spelled out as lists of keys, which are
 * resolved once into pointers to the records. Blocks whose order is the same both ways share one
 * list; the core and 2D physics blocks have a list for each direction. A key without a record
 * stops the program at the first use of an order that names it.
 */
#include "Scene/Serialization/ComponentRecord.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

namespace Zelvane {

namespace {

	const char* const s_UIBlocks[] = {
		"CanvasComponent", "RectTransformComponent", "UIImageComponent", "UITextComponent",
		"UIInteractableComponent", "UIButtonComponent", "UIToggleComponent", "UISliderComponent",
		"UIScrollbarComponent", "UIDropdownComponent", "UILayoutGroupComponent",
		"UILayoutElementComponent", "UIContentSizeFitterComponent", "UIRectMask2DComponent",
		"UIScrollRectComponent", "UIInputFieldComponent",
	};
	const char* const s_LightBlocks[] = {
		"DirectionalLightComponent", "PointLightComponent", "ReflectionProbeComponent",
		"IrradianceVolumeComponent", "NavMeshSurfaceComponent", "NavMeshAgentComponent",
		"SpotLightComponent",
	};
	// Shared by both orders, with the audio blocks at the end, so they come last in reading and in
	// writing.
	const char* const s_Physics3DAudioBlocks[] = {
		"Rigidbody3DComponent", "BoxCollider3DComponent", "SphereCollider3DComponent",
		"MeshCollider3DComponent", "CapsuleCollider3DComponent", "CylinderCollider3DComponent",
		"TaperedCapsuleCollider3DComponent", "TaperedCylinderCollider3DComponent",
		"ConvexHullCollider3DComponent", "PlaneCollider3DComponent", "CompoundCollider3DComponent",
		"Joint3DComponent", "CharacterController3DComponent",
		"AudioSourceComponent", "AudioListenerComponent",
	};
	const char* const s_JointBlocks[] = {
		"DistanceJoint2DComponent", "HingeJoint2DComponent", "SliderJoint2DComponent", "WeldJoint2DComponent",
	};

	const std::vector<ComponentRecord>& AllRecords()
	{
		// Filled once and constant from then on. The order vectors keep pointers into it, which a
		// later push_back could leave dangling.
		static const std::vector<ComponentRecord> records = [] {
			std::vector<ComponentRecord> all;
			AddTagRecord(all);
			AddRenderRecords(all);
			AddScriptRecords(all);
			AddEffectRecords(all);
			AddUIRecords(all);
			AddLightRecords(all);
			AddPhysics2DRecords(all);
			AddPhysics3DRecords(all);
			AddAudioRecords(all);
			return all;
		}();
		return records;
	}

	const ComponentRecord* Find(const char* key)
	{
		// A linear search by text is enough, as each order is resolved only once. With two records
		// of the same key the first one wins.
		for (const ComponentRecord& record : AllRecords())
			if (std::strcmp(record.Key, key) == 0)
				return &record;
		// A name in the order lists without a record is a programming error.
		std::fprintf(stderr, "no scene record for %s\n", key);
		// Also spares the function a return value: callers can use the pointer without a null
		// test.
		std::abort();
	}

	// Joins the groups in the order given, and keeps the order of the keys within each group.
	std::vector<const ComponentRecord*> Resolve(std::initializer_list<std::span<const char* const>> groups)
	{
		std::vector<const ComponentRecord*> order;
		for (const auto& group : groups)
			for (const char* key : group)
				order.push_back(Find(key));
		return order;
	}

	// A record whose key stands in no read list is not part of the read order, even though it was
	// registered. The same holds for writing.
	const char* const s_CoreReadBlocks[] = {
		"TextComponent", "ScriptComponent", "TagComponent", "CameraComponent", "SpriteComponent",
		"SpriteAnimationComponent", "Light2DComponent", "LineRendererComponent", "CircleComponent",
		"MeshComponent", "LODGroupComponent", "TerrainComponent", "FoliageComponent", "GridComponent",
		"TilemapComponent", "ParticleSystemComponent", "AnimatorComponent", "SequenceDirectorComponent",
		"LocalizedTextComponent", "VisualScriptComponent", "IKComponent",
	};
	// Unlike the read list, this leaves out the tag, which is written with the entity keys, and
	// the lines and circles, which are in the 2D physics write list.
	const char* const s_CoreWriteBlocks[] = {
		"TextComponent", "ScriptComponent", "CameraComponent", "SpriteComponent", "SpriteAnimationComponent",
		"Light2DComponent", "MeshComponent", "LODGroupComponent", "TerrainComponent", "FoliageComponent",
		"GridComponent", "TilemapComponent", "ParticleSystemComponent", "AnimatorComponent",
		"SequenceDirectorComponent", "LocalizedTextComponent", "VisualScriptComponent", "IKComponent",
	};
	// The circle collider comes before the box here, but after it in the write list, so the two
	// cannot simply be merged.
	const char* const s_Physics2DReadBlocks[] = {
		"Rigidbody2DComponent", "CircleCollider2DComponent", "BoxCollider2DComponent",
		"PolygonCollider2DComponent", "CapsuleCollider2DComponent", "EdgeCollider2DComponent",
	};
	// Lines and circles are written after the lights, right before the 2D physics.
	const char* const s_Physics2DWriteBlocks[] = {
		"LineRendererComponent", "CircleComponent",
		"Rigidbody2DComponent", "BoxCollider2DComponent", "CircleCollider2DComponent",
		"PolygonCollider2DComponent", "CapsuleCollider2DComponent", "EdgeCollider2DComponent",
	};

}

const std::vector<const ComponentRecord*>& ComponentReadOrder()
{
	// Resolved on the first call, which also builds the record list if nothing has used it yet.
	static const std::vector<const ComponentRecord*> order = Resolve({ s_CoreReadBlocks, s_UIBlocks, s_LightBlocks,
		s_Physics2DReadBlocks, s_JointBlocks, s_Physics3DAudioBlocks });
	return order;
}

const std::vector<const ComponentRecord*>& ComponentWriteOrder()
{
	static const std::vector<const ComponentRecord*> order = Resolve({ s_CoreWriteBlocks, s_UIBlocks, s_LightBlocks,
		s_Physics2DWriteBlocks, s_JointBlocks, s_Physics3DAudioBlocks });
	return order;
}

const ComponentRecord& TagRecord()
{
	// Searches anew on each call, but the reference stays valid because the records are static.
	return *Find("TagComponent");
}

}
