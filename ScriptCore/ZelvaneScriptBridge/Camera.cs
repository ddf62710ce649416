using System.Runtime.CompilerServices;

namespace ZelvaneEngine;

public enum ProjectionType
{
	Perspective = 0,
	Orthographic = 1, // also every other value
}

// The entity's camera. Setting a projection field rebuilds the projection at once; values are
// kept as given, unchecked.
public sealed unsafe class CameraComponent : Component
{
	public ProjectionType ProjectionType
	{
		get => (ProjectionType)InternalCalls.CameraComponent_GetProjectionType_Native(Entity.ID);
		set => InternalCalls.CameraComponent_SetProjectionType_Native(Entity.ID, (int)value);
	}

	// Vertical, in radians.
	public float PerspectiveFOV
	{
		get => InternalCalls.CameraComponent_GetPerspectiveFOV_Native(Entity.ID);
		set => InternalCalls.CameraComponent_SetPerspectiveFOV_Native(Entity.ID, value);
	}

	public float PerspectiveNear
	{
		get => InternalCalls.CameraComponent_GetPerspectiveNear_Native(Entity.ID);
		set => InternalCalls.CameraComponent_SetPerspectiveNear_Native(Entity.ID, value);
	}

	public float PerspectiveFar
	{
		get => InternalCalls.CameraComponent_GetPerspectiveFar_Native(Entity.ID);
		set => InternalCalls.CameraComponent_SetPerspectiveFar_Native(Entity.ID, value);
	}

	// The visible height in world units. Inlined into the caller, so that the call into the engine
	// costs no frame of its own.
	public float OrthographicSize
	{
		[MethodImpl(MethodImplOptions.AggressiveInlining)]
		get => InternalCalls.CameraComponent_GetOrthographicSize_Native(Entity.ID);
		[MethodImpl(MethodImplOptions.AggressiveInlining)]
		set => InternalCalls.CameraComponent_SetOrthographicSize_Native(Entity.ID, value);
	}

	public float OrthographicNear
	{
		get => InternalCalls.CameraComponent_GetOrthographicNear_Native(Entity.ID);
		set => InternalCalls.CameraComponent_SetOrthographicNear_Native(Entity.ID, value);
	}

	public float OrthographicFar
	{
		get => InternalCalls.CameraComponent_GetOrthographicFar_Native(Entity.ID);
		set => InternalCalls.CameraComponent_SetOrthographicFar_Native(Entity.ID, value);
	}

	// The scene renders from the first primary camera it finds.
	public bool Primary
	{
		get => InternalCalls.CameraComponent_GetPrimary_Native(Entity.ID) != 0;
		set => InternalCalls.CameraComponent_SetPrimary_Native(Entity.ID, value ? (byte)1 : (byte)0);
	}

	// While set, resizes of the view leave the camera's aspect ratio alone.
	public bool FixedAspectRatio
	{
		get => InternalCalls.CameraComponent_GetFixedAspectRatio_Native(Entity.ID) != 0;
		set => InternalCalls.CameraComponent_SetFixedAspectRatio_Native(Entity.ID, value ? (byte)1 : (byte)0);
	}

	// Bit n draws the entities of layer n; -1 draws every layer.
	public int CullingMask
	{
		get => InternalCalls.CameraComponent_GetCullingMask_Native(Entity.ID);
		set => InternalCalls.CameraComponent_SetCullingMask_Native(Entity.ID, value);
	}

	// Null draws to the screen.
	public RenderTexture TargetTexture
	{
		get
		{
			ulong handle = InternalCalls.CameraComponent_GetTargetTexture_Native(Entity.ID);
			return handle == 0 ? null : new RenderTexture(handle);
		}
		set => InternalCalls.CameraComponent_SetTargetTexture_Native(Entity.ID, value?.Handle ?? 0);
	}
}

// Colours are linear RGB.
public sealed unsafe class DirectionalLightComponent : Component
{
	public Vector3 Color
	{
		get { Vector3 value; InternalCalls.DirectionalLightComponent_GetColor_Native(Entity.ID, &value); return value; }
		set => InternalCalls.DirectionalLightComponent_SetColor_Native(Entity.ID, &value);
	}

	public float Intensity
	{
		get => InternalCalls.DirectionalLightComponent_GetIntensity_Native(Entity.ID);
		set => InternalCalls.DirectionalLightComponent_SetIntensity_Native(Entity.ID, value);
	}

	public bool CastShadows
	{
		get => InternalCalls.DirectionalLightComponent_GetCastShadows_Native(Entity.ID) != 0;
		set => InternalCalls.DirectionalLightComponent_SetCastShadows_Native(Entity.ID, value ? (byte)1 : (byte)0);
	}
}

public sealed unsafe class PointLightComponent : Component
{
	public Vector3 Color
	{
		get { Vector3 value; InternalCalls.PointLightComponent_GetColor_Native(Entity.ID, &value); return value; }
		set => InternalCalls.PointLightComponent_SetColor_Native(Entity.ID, &value);
	}

	public float Intensity
	{
		get => InternalCalls.PointLightComponent_GetIntensity_Native(Entity.ID);
		set => InternalCalls.PointLightComponent_SetIntensity_Native(Entity.ID, value);
	}

	// In world units.
	public float Range
	{
		get => InternalCalls.PointLightComponent_GetRange_Native(Entity.ID);
		set => InternalCalls.PointLightComponent_SetRange_Native(Entity.ID, value);
	}

	public bool CastShadows
	{
		get => InternalCalls.PointLightComponent_GetCastShadows_Native(Entity.ID) != 0;
		set => InternalCalls.PointLightComponent_SetCastShadows_Native(Entity.ID, value ? (byte)1 : (byte)0);
	}
}

public sealed unsafe class SpotLightComponent : Component
{
	public Vector3 Color
	{
		get { Vector3 value; InternalCalls.SpotLightComponent_GetColor_Native(Entity.ID, &value); return value; }
		set => InternalCalls.SpotLightComponent_SetColor_Native(Entity.ID, &value);
	}

	public float Intensity
	{
		get => InternalCalls.SpotLightComponent_GetIntensity_Native(Entity.ID);
		set => InternalCalls.SpotLightComponent_SetIntensity_Native(Entity.ID, value);
	}

	// In world units.
	public float Range
	{
		get => InternalCalls.SpotLightComponent_GetRange_Native(Entity.ID);
		set => InternalCalls.SpotLightComponent_SetRange_Native(Entity.ID, value);
	}

	// The cone's angles, in degrees.
	public float InnerAngle
	{
		get => InternalCalls.SpotLightComponent_GetInnerAngle_Native(Entity.ID);
		set => InternalCalls.SpotLightComponent_SetInnerAngle_Native(Entity.ID, value);
	}

	public float OuterAngle
	{
		get => InternalCalls.SpotLightComponent_GetOuterAngle_Native(Entity.ID);
		set => InternalCalls.SpotLightComponent_SetOuterAngle_Native(Entity.ID, value);
	}

	public bool CastShadows
	{
		get => InternalCalls.SpotLightComponent_GetCastShadows_Native(Entity.ID) != 0;
		set => InternalCalls.SpotLightComponent_SetCastShadows_Native(Entity.ID, value ? (byte)1 : (byte)0);
	}
}
