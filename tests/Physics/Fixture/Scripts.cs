using Zelvane.Testing;
using ZelvaneEngine;

namespace Physics3DFixture;

// Records every 3D collision and trigger event with the other entity's id.
public class Contacts : Entity
{
	private void OnCollisionEnter(Entity other) => Recorder.Add($"{ID} CollisionEnter {other.ID}");
	private void OnCollisionExit(Entity other) => Recorder.Add($"{ID} CollisionExit {other.ID}");
	private void OnTriggerEnter(Entity other) => Recorder.Add($"{ID} TriggerEnter {other.ID}");
	private void OnTriggerExit(Entity other) => Recorder.Add($"{ID} TriggerExit {other.ID}");
}

// Queries the world at its first update, the way a game script would, and records its body.
public class Probe : Entity
{
	private bool m_Done;

	private void OnCollisionEnter(Entity other) => Recorder.Add($"{ID} CollisionEnter {other.ID}");

	private void OnUpdate()
	{
		if (m_Done)
			return;
		m_Done = true;
		if (Physics.Raycast(new Vector3(0.0f, 10.0f, 0.0f), new Vector3(0.0f, -2.0f, 0.0f), out RaycastHit hit))
			Recorder.Add($"Ray {hit.Entity.ID} {hit.Distance:F3}");
		RaycastHit[] all = Physics.RaycastAll(new Vector3(0.0f, 10.0f, 0.0f), new Vector3(0.0f, -1.0f, 0.0f), 100.0f, 1 << 2);
		Recorder.Add($"All {all.Length}");
		Entity[] near = Physics.OverlapSphere(new Vector3(0.0f, 0.0f, 0.0f), 0.6f);
		Recorder.Add($"Near {near.Length} {Physics.CheckSphere(new Vector3(0.0f, 50.0f, 0.0f), 1.0f)}");
		var body = GetComponent<Rigidbody3DComponent>();
		Recorder.Add($"Body {body.BodyType} {body.GravityScale}");
	}
}

// Native hooks the tests hand to the fixture.
public static unsafe class TestHooks
{
	public static delegate* unmanaged<ulong, void> DestroyNow_Native;
}

// Destroys the entity it collides with at once, in the middle of the event delivery.
public unsafe class Destroyer : Entity
{
	private void OnCollisionEnter(Entity other)
	{
		Recorder.Add($"{ID} Destroys {other.ID}");
		TestHooks.DestroyNow_Native(other.ID);
	}
}

// Steers its navigation agent at its first update and records what the calls answer; warps
// itself at the hundredth.
public class Navigator : Entity
{
	private int m_Frames;

	private static string Format(Vector3 v) => $"({v.X:F2},{v.Y:F2},{v.Z:F2})";

	private void OnUpdate()
	{
		var agent = GetComponent<NavMeshAgentComponent>();
		if (++m_Frames == 1)
		{
			agent.SetDestination(new Vector3(6.0f, 0.0f, 8.0f));
			Recorder.Add($"Trip {agent.RemainingDistance:F2} {agent.HasPath} {agent.IsStopped} {Format(agent.Velocity)}");
			agent.IsStopped = true;
			agent.Speed = 5.0f;
			Recorder.Add($"Stopped {agent.HasPath} {agent.IsStopped}");
			Vector3[] path = NavMesh.CalculatePath(new Vector3(-8.0f, 0.0f, 0.0f), new Vector3(8.0f, 0.0f, 0.0f));
			bool sampled = NavMesh.SamplePosition(new Vector3(6.0f, 1.0f, 6.0f), 1.0f, out Vector3 point);
			Recorder.Add($"Mesh {path.Length} {sampled} {(sampled ? Format(point) : "-")}");
		}
		else if (m_Frames == 100)
		{
			agent.Warp(new Vector3(6.0f, 0.0f, 5.0f));
			Recorder.Add($"Warped {agent.RemainingDistance:F2}");
		}
	}
}
