using System.Runtime.InteropServices;

namespace ZelvaneEngine;

public enum RigidbodyType2D
{
	Static = 0,
	Dynamic = 1,
	Kinematic = 2,
}

// Velocities, gravity scale and rotation lock reach the body at the next fixed step; the
// velocities read back are those of the last step, or a value set since.
public sealed unsafe class Rigidbody2DComponent : Component
{
	// The entity's world position, which a teleport changes at once.
	public Vector2 Position
	{
		get { Vector2 value; InternalCalls.Rigidbody2DComponent_GetPosition_Native(Entity.ID, &value); return value; }
		// Teleports the body and stops it.
		set => InternalCalls.Rigidbody2DComponent_SetPosition_Native(Entity.ID, &value);
	}

	public Vector2 Velocity
	{
		get { Vector2 value; InternalCalls.Rigidbody2DComponent_GetVelocity_Native(Entity.ID, &value); return value; }
		set => InternalCalls.Rigidbody2DComponent_SetVelocity_Native(Entity.ID, &value);
	}

	// Radians per second.
	public float AngularVelocity
	{
		get => InternalCalls.Rigidbody2DComponent_GetAngularVelocity_Native(Entity.ID);
		set => InternalCalls.Rigidbody2DComponent_SetAngularVelocity_Native(Entity.ID, value);
	}

	// Changes a running body at once.
	public RigidbodyType2D BodyType
	{
		get => (RigidbodyType2D)InternalCalls.Rigidbody2DComponent_GetBodyType_Native(Entity.ID);
		set => InternalCalls.Rigidbody2DComponent_SetBodyType_Native(Entity.ID, (int)value);
	}

	public bool FixedRotation
	{
		get => InternalCalls.Rigidbody2DComponent_GetFixedRotation_Native(Entity.ID) != 0;
		set => InternalCalls.Rigidbody2DComponent_SetFixedRotation_Native(Entity.ID, value ? (byte)1 : (byte)0);
	}

	public float GravityScale
	{
		get => InternalCalls.Rigidbody2DComponent_GetGravityScale_Native(Entity.ID);
		set => InternalCalls.Rigidbody2DComponent_SetGravityScale_Native(Entity.ID, value);
	}

	// Forces act over the next step, impulses at once; only dynamic bodies move.
	public void ApplyForce(Vector2 force, Vector2 point, bool wake = true) => InternalCalls.Rigidbody2DComponent_ApplyForce_Native(Entity.ID, &force, &point, wake ? (byte)1 : (byte)0);
	public void ApplyForce(Vector2 force, bool wake = true) => InternalCalls.Rigidbody2DComponent_ApplyForceAtCenter_Native(Entity.ID, &force, wake ? (byte)1 : (byte)0);
	public void ApplyLinearImpulse(Vector2 impulse, Vector2 point, bool wake = true) => InternalCalls.Rigidbody2DComponent_ApplyLinearImpulse_Native(Entity.ID, &impulse, &point, wake ? (byte)1 : (byte)0);
	public void ApplyTorque(double torque, bool wake = true) => InternalCalls.Rigidbody2DComponent_ApplyTorque_Native(Entity.ID, torque, wake ? (byte)1 : (byte)0);
}

// Shape values reach the simulation when the body is made again: setting IsTrigger to a new
// value remakes it with every value set so far.
public sealed unsafe class BoxCollider2DComponent : Component
{
	public bool IsTrigger
	{
		get => InternalCalls.BoxCollider2DComponent_GetIsTrigger_Native(Entity.ID) != 0;
		set => InternalCalls.BoxCollider2DComponent_SetIsTrigger_Native(Entity.ID, value ? (byte)1 : (byte)0);
	}

	public Vector2 Offset
	{
		get { Vector2 value; InternalCalls.BoxCollider2DComponent_GetOffset_Native(Entity.ID, &value); return value; }
		set => InternalCalls.BoxCollider2DComponent_SetOffset_Native(Entity.ID, &value);
	}

	// Half width and half height.
	public Vector2 Size
	{
		get { Vector2 value; InternalCalls.BoxCollider2DComponent_GetSize_Native(Entity.ID, &value); return value; }
		set => InternalCalls.BoxCollider2DComponent_SetSize_Native(Entity.ID, &value);
	}

	public float Density { get => InternalCalls.BoxCollider2DComponent_GetDensity_Native(Entity.ID); set => InternalCalls.BoxCollider2DComponent_SetDensity_Native(Entity.ID, value); }
	public float Friction { get => InternalCalls.BoxCollider2DComponent_GetFriction_Native(Entity.ID); set => InternalCalls.BoxCollider2DComponent_SetFriction_Native(Entity.ID, value); }
	public float Restitution { get => InternalCalls.BoxCollider2DComponent_GetRestitution_Native(Entity.ID); set => InternalCalls.BoxCollider2DComponent_SetRestitution_Native(Entity.ID, value); }
	public float RestitutionThreshold { get => InternalCalls.BoxCollider2DComponent_GetRestitutionThreshold_Native(Entity.ID); set => InternalCalls.BoxCollider2DComponent_SetRestitutionThreshold_Native(Entity.ID, value); }
}

public sealed unsafe class CircleCollider2DComponent : Component
{
	public bool IsTrigger
	{
		get => InternalCalls.CircleCollider2DComponent_GetIsTrigger_Native(Entity.ID) != 0;
		set => InternalCalls.CircleCollider2DComponent_SetIsTrigger_Native(Entity.ID, value ? (byte)1 : (byte)0);
	}

	// Not scaled by the entity's scale.
	public Vector2 Offset
	{
		get { Vector2 value; InternalCalls.CircleCollider2DComponent_GetOffset_Native(Entity.ID, &value); return value; }
		set => InternalCalls.CircleCollider2DComponent_SetOffset_Native(Entity.ID, &value);
	}

	public float Radius { get => InternalCalls.CircleCollider2DComponent_GetRadius_Native(Entity.ID); set => InternalCalls.CircleCollider2DComponent_SetRadius_Native(Entity.ID, value); }
	public float Density { get => InternalCalls.CircleCollider2DComponent_GetDensity_Native(Entity.ID); set => InternalCalls.CircleCollider2DComponent_SetDensity_Native(Entity.ID, value); }
	public float Friction { get => InternalCalls.CircleCollider2DComponent_GetFriction_Native(Entity.ID); set => InternalCalls.CircleCollider2DComponent_SetFriction_Native(Entity.ID, value); }
	public float Restitution { get => InternalCalls.CircleCollider2DComponent_GetRestitution_Native(Entity.ID); set => InternalCalls.CircleCollider2DComponent_SetRestitution_Native(Entity.ID, value); }
	public float RestitutionThreshold { get => InternalCalls.CircleCollider2DComponent_GetRestitutionThreshold_Native(Entity.ID); set => InternalCalls.CircleCollider2DComponent_SetRestitutionThreshold_Native(Entity.ID, value); }
}

// The record the engine writes a 2D hit into: 28 bytes.
[StructLayout(LayoutKind.Sequential, Pack = 4)]
internal struct ScriptRaycastHit2D
{
	public ulong EntityID;
	public Vector2 Point;
	public Vector2 Normal;
	public float Distance;
}

public struct RaycastHit2D
{
	// Null when the hit body's entity has no id.
	public Entity Entity;
	public Vector2 Point;
	public Vector2 Normal;
	public float Distance;
}

public static unsafe class Physics2D
{
	// (0, -9.8) while no scene runs a 2D world.
	public static Vector2 Gravity
	{
		get { Vector2 value; InternalCalls.Physics2D_GetGravity_Native(&value); return value; }
		set => InternalCalls.Physics2D_SetGravity_Native(&value);
	}

	// The closest hit along the direction; a zero direction casts along +X.
	public static bool Raycast(Vector2 origin, Vector2 direction, out RaycastHit2D hit, float distance = float.PositiveInfinity, int layerMask = -1, bool includeSensors = false)
	{
		ScriptRaycastHit2D record = default;
		bool found = InternalCalls.Physics2D_Raycast_Native(&origin, &direction, distance, layerMask, includeSensors ? (byte)1 : (byte)0, &record) != 0;
		hit = found
			? new RaycastHit2D { Entity = record.EntityID == 0 ? null : new Entity(record.EntityID), Point = record.Point, Normal = record.Normal, Distance = record.Distance }
			: default;
		return found;
	}

	// The entities whose shapes overlap the circle, each once.
	public static Entity[] OverlapCircle(Vector2 center, float radius, int layerMask = -1, bool includeSensors = false)
	{
		int count = InternalCalls.Physics2D_OverlapCircle_Native(&center, radius, layerMask, includeSensors ? (byte)1 : (byte)0);
		var entities = new Entity[count];
		for (int i = 0; i < count; ++i)
			entities[i] = new Entity(InternalCalls.Physics2D_GetOverlap_Native(i));
		return entities;
	}
}
