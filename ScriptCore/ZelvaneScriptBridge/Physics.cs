using System.Runtime.InteropServices;

namespace ZelvaneEngine;

public enum RigidbodyType
{
	Static = 0,
	Dynamic = 1,
	Kinematic = 2,
}

// A 3D rigid body. Velocities read back are those of the last fixed step, or a value set since;
// BodyType and FixedRotation reach a body only when it is made.
public sealed unsafe class Rigidbody3DComponent : Component
{
	public Vector3 Velocity
	{
		get { Vector3 value; InternalCalls.Rigidbody3DComponent_GetVelocity_Native(Entity.ID, &value); return value; }
		set => InternalCalls.Rigidbody3DComponent_SetVelocity_Native(Entity.ID, &value);
	}

	// Radians per second.
	public Vector3 AngularVelocity
	{
		get { Vector3 value; InternalCalls.Rigidbody3DComponent_GetAngularVelocity_Native(Entity.ID, &value); return value; }
		set => InternalCalls.Rigidbody3DComponent_SetAngularVelocity_Native(Entity.ID, &value);
	}

	public float GravityScale
	{
		get => InternalCalls.Rigidbody3DComponent_GetGravityScale_Native(Entity.ID);
		set => InternalCalls.Rigidbody3DComponent_SetGravityScale_Native(Entity.ID, value);
	}

	public RigidbodyType BodyType
	{
		get => (RigidbodyType)InternalCalls.Rigidbody3DComponent_GetBodyType_Native(Entity.ID);
		set => InternalCalls.Rigidbody3DComponent_SetBodyType_Native(Entity.ID, (int)value);
	}

	public bool FixedRotation
	{
		get => InternalCalls.Rigidbody3DComponent_GetFixedRotation_Native(Entity.ID) != 0;
		set => InternalCalls.Rigidbody3DComponent_SetFixedRotation_Native(Entity.ID, value ? (byte)1 : (byte)0);
	}

	// Teleports the body and sets the entity's local translation.
	public void MovePosition(Vector3 position) => InternalCalls.Rigidbody3DComponent_MovePosition_Native(Entity.ID, &position);
	// Forces act over the next step, impulses at once.
	public void AddForce(Vector3 force) => InternalCalls.Rigidbody3DComponent_AddForce_Native(Entity.ID, &force);
	public void AddImpulse(Vector3 impulse) => InternalCalls.Rigidbody3DComponent_AddImpulse_Native(Entity.ID, &impulse);
}

// A character moved by its velocity each fixed step, with gravity while off the ground.
public sealed unsafe class CharacterController3DComponent : Component
{
	public Vector3 Velocity
	{
		get { Vector3 value; InternalCalls.CharacterController3DComponent_GetVelocity_Native(Entity.ID, &value); return value; }
		set => InternalCalls.CharacterController3DComponent_SetVelocity_Native(Entity.ID, &value);
	}

	// Standing on ground no steeper than its slope limit.
	public bool IsGrounded => InternalCalls.CharacterController3DComponent_IsGrounded_Native(Entity.ID) != 0;
}

// The record the engine writes a 3D hit into: 36 bytes.
[StructLayout(LayoutKind.Sequential, Pack = 4)]
internal struct ScriptRaycastHit
{
	public ulong EntityID;
	public Vector3 Point;
	public Vector3 Normal;
	public float Distance;
}

public struct RaycastHit
{
	// Null when the hit body's entity is gone.
	public Entity Entity;
	public Vector3 Point;
	public Vector3 Normal;
	public float Distance;

	internal static RaycastHit From(in ScriptRaycastHit record) => new RaycastHit
	{
		Entity = record.EntityID == 0 ? null : new Entity(record.EntityID),
		Point = record.Point,
		Normal = record.Normal,
		Distance = record.Distance,
	};
}

// Queries of the running scene's 3D world. A layer mask admits entities whose layer bit is set;
// -1 admits every body.
public static unsafe class Physics
{
	// The closest hit; a zero direction casts along -Z, an infinite distance reaches 1e9.
	public static bool Raycast(Vector3 origin, Vector3 direction, out RaycastHit hit, float maxDistance = float.PositiveInfinity, int layerMask = -1)
	{
		ScriptRaycastHit record = default;
		bool found = InternalCalls.Physics_Raycast_Native(&origin, &direction, maxDistance, layerMask, &record) != 0;
		hit = found ? RaycastHit.From(record) : default;
		return found;
	}

	// Every hit, nearest first.
	public static RaycastHit[] RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = float.PositiveInfinity, int layerMask = -1)
	{
		int count = InternalCalls.Physics_RaycastAll_Native(&origin, &direction, maxDistance, layerMask);
		var hits = new RaycastHit[count];
		for (int i = 0; i < count; ++i)
		{
			ScriptRaycastHit record = default;
			InternalCalls.Physics_GetRayHit_Native(i, &record);
			hits[i] = RaycastHit.From(record);
		}
		return hits;
	}

	// A sphere swept along the direction; one it already overlaps hits at distance 0.
	public static bool SphereCast(Vector3 origin, float radius, Vector3 direction, out RaycastHit hit, float maxDistance = float.PositiveInfinity, int layerMask = -1)
	{
		ScriptRaycastHit record = default;
		bool found = InternalCalls.Physics_SphereCast_Native(&origin, radius, &direction, maxDistance, layerMask, &record) != 0;
		hit = found ? RaycastHit.From(record) : default;
		return found;
	}

	// The entities whose bodies overlap the sphere, each once; null for a body whose entity is gone.
	public static Entity[] OverlapSphere(Vector3 center, float radius, int layerMask = -1)
	{
		int count = InternalCalls.Physics_OverlapSphere_Native(&center, radius, layerMask);
		var entities = new Entity[count];
		for (int i = 0; i < count; ++i)
		{
			ulong id = InternalCalls.Physics_GetOverlap_Native(i);
			entities[i] = id == 0 ? null : new Entity(id);
		}
		return entities;
	}

	public static bool CheckSphere(Vector3 center, float radius, int layerMask = -1) => InternalCalls.Physics_CheckSphere_Native(&center, radius, layerMask) != 0;
}
