#include "Scripting/ScriptBridge.h"
#include "ECS/Components.h"
#include "Scripting/Calls/ScriptCallSupport.h"
#include "Scripting/Host/Assembly.h"
#include "Scripting/ScriptEngineData.h"

namespace Zelvane {

std::unordered_map<std::string, HasComponentFn> s_HasComponentFuncs;
std::unordered_map<std::string, AddComponentFn> s_AddComponentFuncs;
std::unordered_map<std::string, GetEnabledFn> s_GetEnabledFuncs;
std::unordered_map<std::string, SetEnabledFn> s_SetEnabledFuncs;
thread_local std::vector<uint64_t> s_FoundEntities;

namespace {

	struct Registration
	{
		const char* FieldName;
		void* Function;
	};

	const Registration Registrations[] = {
#include "Scripting/ScriptCallRegistration.gen.inc"
	};

	// The script-visible component types, in registration order; each key is "ZelvaneEngine." and the
	// struct's name as written here (GCC's typeid names are mangled, so they are not used).
#define ZELVANE_SCRIPT_COMPONENTS(X) \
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

	template<typename T>
	concept HasEnabledSwitch = requires(T component) { { component.Enabled } -> std::same_as<bool&>; };

	template<typename T>
	void RegisterHasComponent(const char* name)
	{
		s_HasComponentFuncs.emplace(name, [](const Entity& entity) { return entity.HasComponent<T>(); });
	}

	template<typename T>
	void RegisterAddComponent(const char* name)
	{
		s_AddComponentFuncs.emplace(name, [](const Entity& entity) { Entity(entity).AddComponent<T>(); });
	}

	template<typename T>
	void RegisterEnabled(const char* name)
	{
		if constexpr (HasEnabledSwitch<T>)
		{
			s_GetEnabledFuncs.emplace(name, [](const Entity& entity) {
				const T* component = entity.GetScene()->Registry.template TryGet<T>(entity.GetHandle());
				return !component || component->Enabled;
			});
			s_SetEnabledFuncs.emplace(name, [](const Entity& entity, bool enabled) {
				if (T* component = entity.GetScene()->Registry.template TryGet<T>(entity.GetHandle()))
					component->Enabled = enabled;
			});
		}
	}

#define ZELVANE_COUNT_COMPONENT(T) +1
#define ZELVANE_COUNT_ENABLED(T) +(HasEnabledSwitch<T> ? 1 : 0)
	static_assert(0 ZELVANE_SCRIPT_COMPONENTS(ZELVANE_COUNT_COMPONENT) == 69);
	// Transform, Grid and RectTransform have no switch.
	static_assert(0 ZELVANE_SCRIPT_COMPONENTS(ZELVANE_COUNT_ENABLED) == 66);

}

void ScriptBridge::RegisterFunctions(Coral::ManagedAssembly& coreAssembly)
{
	for (const Registration& registration : Registrations)
		coreAssembly.AddInternalCall("ZelvaneEngine.InternalCalls", registration.FieldName, registration.Function);
	coreAssembly.UploadInternalCalls();
}

void ScriptBridge::RegisterComponents()
{
	s_HasComponentFuncs.clear();
	s_AddComponentFuncs.clear();
	s_GetEnabledFuncs.clear();
	s_SetEnabledFuncs.clear();
#define ZELVANE_REGISTER_HAS(T) RegisterHasComponent<T>("ZelvaneEngine." #T);
#define ZELVANE_REGISTER_ADD(T) RegisterAddComponent<T>("ZelvaneEngine." #T);
#define ZELVANE_REGISTER_ENABLED(T) RegisterEnabled<T>("ZelvaneEngine." #T);
	ZELVANE_SCRIPT_COMPONENTS(ZELVANE_REGISTER_HAS)
	ZELVANE_SCRIPT_COMPONENTS(ZELVANE_REGISTER_ADD)
	ZELVANE_SCRIPT_COMPONENTS(ZELVANE_REGISTER_ENABLED)
}

Entity GetScriptEntity(UUID id)
{
	const ScriptSceneContext context = GetScriptSceneContext();
	if (!context.Owner)
		return {};
	const EntityId entity = FindScriptEntityId(context, id);
	if (IsNullEntity(entity) || !context.Owner->Registry.Has<TransformComponent>(entity))
		return {};
	return Entity(entity, Ref<Scene>(context.Owner));
}

}
