using Zelvane.Testing;
using ZelvaneEngine;

namespace Physics2DFixture;

// Records every 2D collision and trigger event with the other entity's id.
public class Contacts : Entity
{
	private void OnCollision2DEnter(Entity other) => Recorder.Add($"{ID} CollisionEnter {other.ID}");
	private void OnCollision2DExit(Entity other) => Recorder.Add($"{ID} CollisionExit {other.ID}");
	private void OnTrigger2DEnter(Entity other) => Recorder.Add($"{ID} TriggerEnter {other.ID}");
	private void OnTrigger2DExit(Entity other) => Recorder.Add($"{ID} TriggerExit {other.ID}");
}

// Each method exercises the 2D calls the way a game script would.
public class Probe : Entity
{
	public void Query(int unused)
	{
		Recorder.Add($"Gravity {Physics2D.Gravity}");
		Physics2D.Gravity = new Vector2(0.0f, -20.0f);
		Recorder.Add($"Gravity {Physics2D.Gravity}");
		if (Physics2D.Raycast(new Vector2(0.0f, 5.0f), new Vector2(0.0f, -1.0f), out RaycastHit2D hit))
			Recorder.Add($"Hit {hit.Entity.ID} {hit.Point} {hit.Normal} {hit.Distance}");
		Recorder.Add($"Miss {Physics2D.Raycast(new Vector2(0.0f, 5.0f), new Vector2(1.0f, 0.0f), out _)}");
		Entity[] found = Physics2D.OverlapCircle(new Vector2(0.0f, 0.0f), 1.0f);
		Recorder.Add($"Overlap {found.Length} {(found.Length > 0 ? found[0].ID : 0)}");
	}

	public void Drive(int unused)
	{
		var body = GetComponent<Rigidbody2DComponent>();
		body.Velocity = new Vector2(2.0f, 0.0f);
		body.GravityScale = 0.0f;
		Recorder.Add($"Velocity {body.Velocity} {body.BodyType}");
		body.BodyType = RigidbodyType2D.Kinematic;
		var box = GetComponent<BoxCollider2DComponent>();
		box.Size = new Vector2(1.0f, 1.0f);
		box.IsTrigger = true;
		Recorder.Add($"Box {box.Size} {box.IsTrigger} {body.BodyType}");
	}

	public void Teleport(int unused)
	{
		var body = GetComponent<Rigidbody2DComponent>();
		body.Position = new Vector2(-3.0f, 4.0f);
		Recorder.Add($"Teleport {body.Position} {body.Velocity}");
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
	private void OnCollision2DEnter(Entity other)
	{
		Recorder.Add($"{ID} Destroys {other.ID}");
		TestHooks.DestroyNow_Native(other.ID);
	}
}
