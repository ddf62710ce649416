// The camera and light calls: plain stores into the components, with the camera's projection
// rebuilt after each of its projection fields.
#include "Core/Profiling.h"
#include "Scene/Components/LightComponents.h"
#include "Scene/Components/RenderComponents.h"
#include "Scripting/Calls/ScriptCallSupport.h"

namespace Zelvane::ScriptCalls {

namespace {

	// Reads one field of the SceneCamera nested inside the camera component, picked by a pointer
	// to member, so one template serves all the projection getters. Without a camera it returns
	// V{}, which is 0 for the numbers read here.
	template<typename V>
	V ReadProjection(uint64_t entityID, V SceneCamera::*field)
	{
		const CameraComponent* camera = GetScriptComponent<CameraComponent>(entityID);
		return camera ? camera->Camera.*field : V{};
	}

	// Any projection type but 0 is orthographic; the rebuild uses whichever the type selects.
	template<typename V>
	void WriteProjection(uint64_t entityID, V SceneCamera::*field, V value)
	{
		// Without a camera component the write is dropped silently, and there is nothing to
		// rebuild.
		if (CameraComponent* camera = GetScriptComponent<CameraComponent>(entityID))
		{
			// The store must come first: the rebuild takes no arguments and works from the
			// camera's fields, so in the other order the new value would stay out of the
			// projection until a later write.
			camera->Camera.*field = value;
			camera->Camera.RecalculateProjection();
		}
	}

}

// CameraComponent

bool CameraComponent_GetFixedAspectRatio(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField(entityID, &CameraComponent::FixedAspectRatio); }
// Gives the stored value whichever projection type is selected, so a script can read the
// orthographic settings of a perspective camera. A result of 0 may also mean that the entity has
// no camera.
float CameraComponent_GetOrthographicFar(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadProjection(entityID, &SceneCamera::OrthographicFar); }
float CameraComponent_GetOrthographicNear(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadProjection(entityID, &SceneCamera::OrthographicNear); }
float CameraComponent_GetOrthographicSize(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadProjection(entityID, &SceneCamera::OrthographicSize); }
// The perspective values are separate fields from the orthographic ones; the far distance of one
// projection says nothing about the other.
float CameraComponent_GetPerspectiveFar(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadProjection(entityID, &SceneCamera::PerspectiveFar); }
// In radians, matching the setter: a 60 degree view reads as about 1.047.
float CameraComponent_GetPerspectiveFOV(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadProjection(entityID, &SceneCamera::PerspectiveFOV); }
float CameraComponent_GetPerspectiveNear(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadProjection(entityID, &SceneCamera::PerspectiveNear); }
bool CameraComponent_GetPrimary(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField(entityID, &CameraComponent::Primary); }
// The raw type number. A missing camera reads as 0, which is also the number for perspective, so
// the result alone can't show that a camera exists.
int32_t CameraComponent_GetProjectionType(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadProjection(entityID, &SceneCamera::ProjectionType); }
// The aspect ratio stays as it is; viewport resizes skip the camera while the flag is set.
void CameraComponent_SetFixedAspectRatio(uint64_t entityID, bool fixed) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &CameraComponent::FixedAspectRatio, fixed); }
// Near and far are not compared here, and each write rebuilds at once. A script moving both
// therefore passes through a projection with one new and one old value.
void CameraComponent_SetOrthographicFar(uint64_t entityID, float value) { ZV_PROFILE_FUNC(); WriteProjection(entityID, &SceneCamera::OrthographicFar, value); }
void CameraComponent_SetOrthographicNear(uint64_t entityID, float value) { ZV_PROFILE_FUNC(); WriteProjection(entityID, &SceneCamera::OrthographicNear, value); }
// While the camera is in perspective the size is stored but doesn't shape the view; it counts once
// the type is switched to orthographic.
void CameraComponent_SetOrthographicSize(uint64_t entityID, float value) { ZV_PROFILE_FUNC(); WriteProjection(entityID, &SceneCamera::OrthographicSize, value); }
void CameraComponent_SetPerspectiveFar(uint64_t entityID, float value) { ZV_PROFILE_FUNC(); WriteProjection(entityID, &SceneCamera::PerspectiveFar, value); }
// Takes radians, unlike the spot light angles below, which are in degrees: pass about 1.571 for 90
// degrees. No conversion or clamping happens here.
void CameraComponent_SetPerspectiveFOV(uint64_t entityID, float radians) { ZV_PROFILE_FUNC(); WriteProjection(entityID, &SceneCamera::PerspectiveFOV, radians); }
void CameraComponent_SetPerspectiveNear(uint64_t entityID, float value) { ZV_PROFILE_FUNC(); WriteProjection(entityID, &SceneCamera::PerspectiveNear, value); }
// Several cameras may be primary; the scene renders from the first it finds.
void CameraComponent_SetPrimary(uint64_t entityID, bool primary) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &CameraComponent::Primary, primary); }
// Writes only the type before the rebuild and leaves both sets of distances alone, so a script can
// prepare the other projection's values first and then switch.
void CameraComponent_SetProjectionType(uint64_t entityID, int32_t type) { ZV_PROFILE_FUNC(); WriteProjection(entityID, &SceneCamera::ProjectionType, type); }

// Every layer (-1) without a camera.
int32_t CameraComponent_GetCullingMask(uint64_t entityID)
{
	const CameraComponent* camera = GetScriptComponent<CameraComponent>(entityID);
	// The cast keeps the bit pattern, so a mask with all 32 bits set reads as -1, the same as the
	// answer without a camera.
	return camera ? int32_t(camera->CullingMask) : -1;
}

// The signed number from the script becomes an unsigned mask with the same bits: -1 turns into
// 4294967295, all bits set. The mask is no projection field, so no rebuild is needed.
void CameraComponent_SetCullingMask(uint64_t entityID, int32_t mask) { WriteScriptField(entityID, &CameraComponent::CullingMask, uint32_t(mask)); }
// The asset handle leaves as a plain 64-bit number, the same form the setter takes.
uint64_t CameraComponent_GetTargetTexture(uint64_t entityID) { return ReadScriptField(entityID, &CameraComponent::TargetTexture); }
// The handle is kept as given; the renderer finds out what it names.
void CameraComponent_SetTargetTexture(uint64_t entityID, uint64_t handle) { WriteScriptField(entityID, &CameraComponent::TargetTexture, AssetHandle(handle)); }

// DirectionalLightComponent

bool DirectionalLightComponent_GetCastShadows(uint64_t entityID) { return ReadScriptField(entityID, &DirectionalLightComponent::CastShadows); }
void DirectionalLightComponent_SetCastShadows(uint64_t entityID, bool cast) { WriteScriptField(entityID, &DirectionalLightComponent::CastShadows, cast); }
// The colour goes back through the pointer, which must be valid because it is written in every
// case.
void DirectionalLightComponent_GetColor(uint64_t entityID, glm::vec3* out) { ZV_PROFILE_FUNC(); *out = ReadScriptField(entityID, &DirectionalLightComponent::Color); }
// The colour arrives by pointer and is turned into a value before the store. Nothing is clamped
// here, so a component above 1 is passed on as it is.
void DirectionalLightComponent_SetColor(uint64_t entityID, const glm::vec3* color) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &DirectionalLightComponent::Color, ReadScriptVector(color)); }
float DirectionalLightComponent_GetIntensity(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField(entityID, &DirectionalLightComponent::Intensity); }
// Kept apart from the colour: changing the intensity doesn't rescale the stored colour, and
// reading the colour doesn't include the intensity.
void DirectionalLightComponent_SetIntensity(uint64_t entityID, float intensity) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &DirectionalLightComponent::Intensity, intensity); }

// PointLightComponent

bool PointLightComponent_GetCastShadows(uint64_t entityID) { return ReadScriptField(entityID, &PointLightComponent::CastShadows); }
// Writes the point light's own flag; an entity that also has a directional or spot light keeps a
// separate flag for each.
void PointLightComponent_SetCastShadows(uint64_t entityID, bool cast) { WriteScriptField(entityID, &PointLightComponent::CastShadows, cast); }
void PointLightComponent_GetColor(uint64_t entityID, glm::vec3* out) { ZV_PROFILE_FUNC(); *out = ReadScriptField(entityID, &PointLightComponent::Color); }
void PointLightComponent_SetColor(uint64_t entityID, const glm::vec3* color) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &PointLightComponent::Color, ReadScriptVector(color)); }
float PointLightComponent_GetIntensity(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField(entityID, &PointLightComponent::Intensity); }
void PointLightComponent_SetIntensity(uint64_t entityID, float intensity) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &PointLightComponent::Intensity, intensity); }
float PointLightComponent_GetRange(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField(entityID, &PointLightComponent::Range); }
// Passed on as given, with no lower or upper limit applied here.
void PointLightComponent_SetRange(uint64_t entityID, float range) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &PointLightComponent::Range, range); }

// SpotLightComponent; angles in degrees

bool SpotLightComponent_GetCastShadows(uint64_t entityID) { return ReadScriptField(entityID, &SpotLightComponent::CastShadows); }
void SpotLightComponent_SetCastShadows(uint64_t entityID, bool cast) { WriteScriptField(entityID, &SpotLightComponent::CastShadows, cast); }
void SpotLightComponent_GetColor(uint64_t entityID, glm::vec3* out) { ZV_PROFILE_FUNC(); *out = ReadScriptField(entityID, &SpotLightComponent::Color); }
// Follows the same path as the other two light types, but writes to the spot light component only.
void SpotLightComponent_SetColor(uint64_t entityID, const glm::vec3* color) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &SpotLightComponent::Color, ReadScriptVector(color)); }
float SpotLightComponent_GetIntensity(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField(entityID, &SpotLightComponent::Intensity); }
void SpotLightComponent_SetIntensity(uint64_t entityID, float intensity) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &SpotLightComponent::Intensity, intensity); }
float SpotLightComponent_GetRange(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField(entityID, &SpotLightComponent::Range); }
void SpotLightComponent_SetRange(uint64_t entityID, float range) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &SpotLightComponent::Range, range); }
// Returned in degrees as stored, so a script that needs radians has to convert: 45 degrees is
// about 0.785.
float SpotLightComponent_GetInnerAngle(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField(entityID, &SpotLightComponent::InnerAngle); }
// Not compared with the outer angle, so the two can be set in either order. Going from 20 and 30
// to 40 and 50 by setting the inner one first leaves 40 and 30 until the second call.
void SpotLightComponent_SetInnerAngle(uint64_t entityID, float degrees) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &SpotLightComponent::InnerAngle, degrees); }
float SpotLightComponent_GetOuterAngle(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField(entityID, &SpotLightComponent::OuterAngle); }
// Stores the outer angle alone; the inner one is not pulled along when the cone gets narrower.
void SpotLightComponent_SetOuterAngle(uint64_t entityID, float degrees) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &SpotLightComponent::OuterAngle, degrees); }

ZELVANE_CHECK_SCRIPT_CALLS_CameraComponent();
ZELVANE_CHECK_SCRIPT_CALLS_DirectionalLightComponent();
ZELVANE_CHECK_SCRIPT_CALLS_PointLightComponent();
ZELVANE_CHECK_SCRIPT_CALLS_SpotLightComponent();

}
