namespace ZelvaneEngine;

// An agent of the navigation crowd. The crowd takes a destination, speed or stop at the next
// frame's navigation update; without a navigation mesh the agent keeps its place.
public sealed unsafe class NavMeshAgentComponent : Component
{
	public void SetDestination(Vector3 destination) => InternalCalls.NavMeshAgentComponent_SetDestination_Native(Entity.ID, &destination);

	// Maximum speed, units per second; scripts have no call that reads it back.
	public float Speed
	{
		set => InternalCalls.NavMeshAgentComponent_SetSpeed_Native(Entity.ID, value);
	}

	public bool IsStopped
	{
		get => InternalCalls.NavMeshAgentComponent_IsStopped_Native(Entity.ID) != 0;
		set => InternalCalls.NavMeshAgentComponent_SetStopped_Native(Entity.ID, value ? (byte)1 : (byte)0);
	}

	// The straight line to the destination, not the length of the path; 0 without one.
	public float RemainingDistance => InternalCalls.NavMeshAgentComponent_GetRemainingDistance_Native(Entity.ID);

	// An unfinished trip toward a destination, whether or not the mesh has a path there.
	public bool HasPath => InternalCalls.NavMeshAgentComponent_HasPath_Native(Entity.ID) != 0;

	public Vector3 Velocity
	{
		get { Vector3 value; InternalCalls.NavMeshAgentComponent_GetVelocity_Native(Entity.ID, &value); return value; }
	}

	// Moves the entity at once; the agent joins the crowd again there.
	public void Warp(Vector3 position) => InternalCalls.NavMeshAgentComponent_Warp_Native(Entity.ID, &position);
}

public static unsafe class NavMesh
{
	// The corners of the path between the mesh points nearest to start and end; empty without one.
	public static Vector3[] CalculatePath(Vector3 start, Vector3 end)
	{
		int count = InternalCalls.NavMesh_CalculatePath_Native(&start, &end);
		var corners = new Vector3[count];
		for (int i = 0; i < count; ++i)
		{
			Vector3 corner;
			InternalCalls.NavMesh_GetPathCorner_Native(i, &corner);
			corners[i] = corner;
		}
		return corners;
	}

	// The nearest mesh point within maxDistance sideways and twice that up or down.
	public static bool SamplePosition(Vector3 position, float maxDistance, out Vector3 point)
	{
		Vector3 found;
		bool hit = InternalCalls.NavMesh_SamplePosition_Native(&position, maxDistance, &found) != 0;
		point = hit ? found : default;
		return hit;
	}
}
