using System.Runtime.CompilerServices;

namespace ZelvaneEngine;

// A component of an entity, reached through Entity.GetComponent<T>(); its type's full name names it to the engine.
public abstract class Component
{
	public Entity Entity { get; internal set; }

	// A component the entity lacks reads as enabled.
	public unsafe bool Enabled
	{
		get
		{
			string typeName = GetType().FullName;
			fixed (char* text = typeName)
			{
				var host = HostString.Borrow(text, typeName);
				return InternalCalls.Component_GetEnabled_Native(Entity.ID, &host) != 0;
			}
		}
		set
		{
			string typeName = GetType().FullName;
			fixed (char* text = typeName)
			{
				var host = HostString.Borrow(text, typeName);
				InternalCalls.Component_SetEnabled_Native(Entity.ID, &host, value ? (byte)1 : (byte)0);
			}
		}
	}
}

public sealed unsafe class TransformComponent : Component
{
	// Inlined into the caller, so that the call into the engine costs no frame of its own.
	public Vector3 Translation
	{
		[MethodImpl(MethodImplOptions.AggressiveInlining)]
		get { Vector3 value; InternalCalls.TransformComponent_GetTranslation_Native(Entity.ID, &value); return value; }
		[MethodImpl(MethodImplOptions.AggressiveInlining)]
		set => InternalCalls.TransformComponent_SetTranslation_Native(Entity.ID, &value);
	}

	// Euler angles in radians, applied about X, then Y, then Z.
	public Vector3 Rotation
	{
		get { Vector3 value; InternalCalls.TransformComponent_GetRotation_Native(Entity.ID, &value); return value; }
		set => InternalCalls.TransformComponent_SetRotation_Native(Entity.ID, &value);
	}

	public Vector3 Scale
	{
		get { Vector3 value; InternalCalls.TransformComponent_GetScale_Native(Entity.ID, &value); return value; }
		set => InternalCalls.TransformComponent_SetScale_Native(Entity.ID, &value);
	}

	public Vector3 WorldTranslation
	{
		get { Vector3 value; InternalCalls.TransformComponent_GetWorldTranslation_Native(Entity.ID, &value); return value; }
		set => InternalCalls.TransformComponent_SetWorldTranslation_Native(Entity.ID, &value);
	}

	public Quaternion LocalRotation
	{
		get { Quaternion value; InternalCalls.TransformComponent_GetLocalRotationQuat_Native(Entity.ID, &value); return value; }
		set => InternalCalls.TransformComponent_SetLocalRotationQuat_Native(Entity.ID, &value);
	}

	public Quaternion WorldRotation
	{
		get { Quaternion value; InternalCalls.TransformComponent_GetWorldRotationQuat_Native(Entity.ID, &value); return value; }
		set => InternalCalls.TransformComponent_SetWorldRotationQuat_Native(Entity.ID, &value);
	}

	// The world scale without its signs.
	public Vector3 LossyScale
	{
		get { Vector3 value; InternalCalls.TransformComponent_GetLossyScale_Native(Entity.ID, &value); return value; }
	}

	public Vector3 TransformPoint(Vector3 point) => Transform(point, true, false);
	public Vector3 TransformDirection(Vector3 direction) => Transform(direction, false, false);
	public Vector3 InverseTransformPoint(Vector3 point) => Transform(point, true, true);
	public Vector3 InverseTransformDirection(Vector3 direction) => Transform(direction, false, true);

	private Vector3 Transform(Vector3 vector, bool point, bool inverse)
	{
		Vector3 result;
		InternalCalls.TransformComponent_TransformVector_Native(Entity.ID, &vector, point ? (byte)1 : (byte)0, inverse ? (byte)1 : (byte)0, &result);
		return result;
	}
}

public sealed class ScriptComponent : Component { }
