#pragma once

// The component types that copies carry and scripts see, in the one order both walk: every
// companion that an after-add rule can add comes before the component whose rule adds it, so a
// companion the source has is copied before a rule would make a default one. Identity, name, tag
// and prefab links are not on it. Expand with X(T); the types come from Scene/Components.h.
#define ZELVANE_COPYABLE_COMPONENTS(X) \
	X(TransformComponent) X(SpriteComponent) X(SpriteAnimationComponent) X(Light2DComponent) X(TextComponent) \
	X(CameraComponent) X(CircleComponent) X(Rigidbody2DComponent) X(BoxCollider2DComponent) \
	X(CircleCollider2DComponent) X(PolygonCollider2DComponent) X(CapsuleCollider2DComponent) \
	X(EdgeCollider2DComponent) X(DistanceJoint2DComponent) X(HingeJoint2DComponent) X(SliderJoint2DComponent) \
	X(WeldJoint2DComponent) X(ScriptComponent) X(AudioSourceComponent) X(AudioListenerComponent) X(MeshComponent) \
	X(LODGroupComponent) X(DirectionalLightComponent) X(PointLightComponent) X(SpotLightComponent) \
	X(ReflectionProbeComponent) X(IrradianceVolumeComponent) X(NavMeshSurfaceComponent) X(NavMeshAgentComponent) \
	X(Rigidbody3DComponent) X(BoxCollider3DComponent) X(SphereCollider3DComponent) X(MeshCollider3DComponent) \
	X(CapsuleCollider3DComponent) X(CylinderCollider3DComponent) X(TaperedCapsuleCollider3DComponent) \
	X(TaperedCylinderCollider3DComponent) X(ConvexHullCollider3DComponent) X(PlaneCollider3DComponent) \
	X(CompoundCollider3DComponent) X(Joint3DComponent) X(CharacterController3DComponent) X(AnimatorComponent) \
	X(SequenceDirectorComponent) X(LocalizedTextComponent) X(VisualScriptComponent) X(IKComponent) \
	X(TerrainComponent) X(FoliageComponent) X(GridComponent) X(TilemapComponent) X(ParticleSystemComponent) \
	X(LineRendererComponent) X(CanvasComponent) X(RectTransformComponent) X(UIImageComponent) X(UITextComponent) \
	X(UIInteractableComponent) X(UIButtonComponent) X(UILayoutGroupComponent) X(UILayoutElementComponent) \
	X(UIContentSizeFitterComponent) X(UIToggleComponent) X(UISliderComponent) X(UIScrollbarComponent) \
	X(UIDropdownComponent) X(UIInputFieldComponent) X(UIRectMask2DComponent) X(UIScrollRectComponent)
