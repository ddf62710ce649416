using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using Zelvane.Testing;
using ZelvaneEngine;

namespace Fixture;

// Native functions the tests hand to the fixture.
public static unsafe class TestHooks
{
	public static delegate* unmanaged<void> Spawn_Native;
	public static delegate* unmanaged<IntPtr, void> Publish_Native;

	[UnmanagedCallersOnly]
	private static void EmptyCall() { }

	public static void PublishEmptyCall() => Publish_Native((IntPtr)(delegate* unmanaged<void>)&EmptyCall);
}

public static class StartHooks
{
	[OnPlayStart]
	private static void Started() => Recorder.Add("PlayStart");
}

// Records each first touch of the runtime: work done ahead of a start must run none of it.
public class Prepared : Entity
{
	static Prepared() => Recorder.Add("Prepared:static");
	public Prepared() => Recorder.Add("Prepared:new");
	private void OnCreate() => Recorder.Add("Prepared:OnCreate");
	private void OnUpdate() => Recorder.Add("Prepared:OnUpdate");
}

public abstract class AbstractScript : Entity
{
	private void OnUpdate() => Recorder.Add("Abstract:OnUpdate");
}

public class Lifecycle : Entity
{
	protected string Label => $"{GetType().Name}:{ID}";

	private void OnCreate()
	{
		Recorder.Add($"{Label}:OnCreate");
		StartCoroutine(Ticks());
	}

	private IEnumerator Ticks()
	{
		while (true)
		{
			Recorder.Add($"{Label}:Tick:{Time.DeltaTime}");
			yield return null;
		}
	}

	private void OnEnable() => Recorder.Add($"{Label}:OnEnable");
	private void OnDisable() => Recorder.Add($"{Label}:OnDisable");
	private void OnStart() => Recorder.Add($"{Label}:OnStart");
	private void OnUpdate() => Recorder.Add($"{Label}:OnUpdate:{Time.DeltaTime}");
	private void OnFixedUpdate() => Recorder.Add($"{Label}:OnFixedUpdate:{Time.DeltaTime}");
	private void OnDestroy() => Recorder.Add($"{Label}:OnDestroy");
}

public class Other : Lifecycle { }

public class SelfDestroyer : Entity
{
	private void OnUpdate()
	{
		Destroy();
		Recorder.Add($"SelfDestroyer:{ID}:AfterDestroy");
	}

	private void OnDisable() => Recorder.Add($"SelfDestroyer:{ID}:OnDisable");
	private void OnDestroy() => Recorder.Add($"SelfDestroyer:{ID}:OnDestroy");
}

// Destroys the next link of a chain from its own OnDestroy.
public class Chain : Entity
{
	public Entity Next;

	private void OnDestroy()
	{
		Recorder.Add($"Chain:{ID}:OnDestroy");
		Next?.Destroy();
	}
}

// Makes a new scripted entity from OnDestroy.
public unsafe class SpawnOnDestroy : Entity
{
	private void OnDestroy()
	{
		Recorder.Add($"SpawnOnDestroy:{ID}:OnDestroy");
		TestHooks.Spawn_Native();
	}
}

public class Thrower : Entity
{
	private void OnUpdate() => throw new InvalidOperationException("thrown by a script");
	public void Greet(string name) => Recorder.Add($"Hello {name}");
	public void Count(int value) => Recorder.Add($"Count {value}");
	public void Scale(float value) => Recorder.Add($"Scale {value}");
	public void Toggle(bool value) => Recorder.Add($"Toggle {value}");
	public void Touched(Entity other) => Recorder.Add($"Touched {other?.ID}");
}

public class Empty : Entity
{
	private void OnUpdate() { }
}

public enum Mood { Sad = -2, Happy = 1, Calm }

public class Fields : Entity
{
	public float Speed = 2.5f;
	private float m_Hidden = 1.0f;
	[ShowInEditor] private int m_Shown = 7;
	[HideInEditor] public int Hidden;
	[ShowInEditor, HideInEditor] public int Both;
	public sbyte Small;
	public decimal Money;
	public Uri Address;
	public float[] Floats;
	public List<string> Names;
	public List<Mood> Moods;
	public Mood CurrentMood = Mood.Calm;
	public Vector3 Position = new(1.0f, 2.0f, 3.0f);
	public Color Tint = Color.Red;
	public Entity Target;
	public Prefab Spawn;
	public MeshAsset Mesh;
	public AudioClip Clip;
	public string Title = "untitled";
	public bool[] Flags;
	public ulong Big = 42;
	public double Precise = 0.25;

	public void Report() => Recorder.Add(
		$"Speed={Speed};Title={Title};Mood={(int)CurrentMood};Target={Target?.ID};Spawn={Spawn?.Handle};Mesh={Mesh?.Handle};" +
		$"Flags={(Flags == null ? "" : string.Join(",", Flags))};Names={(Names == null ? "" : string.Join(",", Names))};Position={Position}");
}

public class UsesLibrary : Entity
{
	private void OnCreate() => Recorder.Add(FixtureLib.LibScript.Greeting);
}

// Moves with the arrow keys; Space spawns a child, D destroys it, M messages every listener.
public class Player : Entity
{
	public float Speed = 5.0f;

	private void OnUpdate()
	{
		var transform = Transform;
		Vector3 position = transform.Translation;
		float step = Speed * Time.DeltaTime;
		if (Input.IsKeyDown(KeyCode.Right)) position.X += step;
		if (Input.IsKeyDown(KeyCode.Left)) position.X -= step;
		if (Input.IsKeyDown(KeyCode.Up)) position.Y += step;
		if (Input.IsKeyDown(KeyCode.Down)) position.Y -= step;
		transform.Translation = position;

		if (Input.IsKeyPressed(KeyCode.Space))
		{
			var bullet = Create("Bullet");
			bullet.Parent = this;
			bullet.Tag = "Projectile";
			bullet.Layer = 3;
			bullet.AddComponent<ScriptComponent>().Enabled = false;
			Recorder.Add($"Spawned:{bullet.Name}:{bullet.Parent.ID}:{bullet.Tag}:{LayerMask.LayerToName(bullet.Layer)}:{bullet.HasComponent<ScriptComponent>()}:{bullet.GetComponent<ScriptComponent>().Enabled}");
		}
		if (Input.IsKeyPressed(KeyCode.D))
			FindEntityByName("Bullet")?.Destroy();
		if (Input.IsKeyPressed(KeyCode.M))
		{
			foreach (var listener in FindEntitiesWithScript<Listener>())
			{
				listener.SendMessage("Hear", (int)listener.ID);
				listener.SendMessage("Say", "hello");
				Recorder.Add($"Found:{listener.ID}:{listener.As<Listener>()?.ID}");
			}
			ZelvaneEngine.Console.Log("{0}"); // System.Console is in scope too
		}
	}
}

public class Listener : Entity
{
	public void Hear(int value) => Recorder.Add($"Heard:{ID}:{value}");
	public void Say(string text) => Recorder.Add($"Said:{ID}:{text}");
}

// Changes one field of each rendering component at its first update and reads them back.
public class Painter : Entity
{
	private bool m_Done;

	private void OnUpdate()
	{
		if (m_Done)
			return;
		m_Done = true;
		var camera = FindEntityByName("Camera").GetComponent<CameraComponent>();
		camera.OrthographicSize = 20.0f;
		var lamp = FindEntityByName("Lamp").GetComponent<PointLightComponent>();
		lamp.Color = new Vector3(1.0f, 0.5f, 0.25f);
		var hero = FindEntityByName("Hero");
		var sprite = hero.GetComponent<SpriteComponent>();
		sprite.Color = new Color(0.0f, 1.0f, 0.0f, 0.5f);
		var walk = hero.GetComponent<SpriteAnimationComponent>();
		walk.Playing = false;
		walk.Columns = 4;
		walk.Rows = 2;
		walk.StartFrame = 5;
		var line = FindEntityByName("Line").GetComponent<LineRendererComponent>();
		line.SetPositions(new[] { new Vector3(0.0f, 0.0f, 0.0f), new Vector3(1.0f, 2.0f, 3.0f), new Vector3(4.0f, 5.0f, 6.0f) });
		line.SetPosition(1, new Vector3(-1.0f, -1.0f, -1.0f));
		var label = FindEntityByName("Label").GetComponent<TextComponent>();
		label.Text = "Score: 10";
		var map = FindEntityByName("Map").GetComponent<TilemapComponent>();
		map.SetTile(0, 0, 1);
		map.SetTile(-1, 0, 2);
		map.SetTile(0, -1, 9); // past the palette
		Recorder.Add($"Painted:{camera.OrthographicSize}:{lamp.Color}:{sprite.Color}:{sprite.UVRect}:{line.PositionCount}:{line.GetPosition(1)}:" +
			$"{label.Text}:{map.GetTile(0, 0)},{map.GetTile(-1, 0)},{map.GetTile(0, -1)}:{hero.GetComponent<CameraComponent>() == null}");
	}
}

// Loops for the call benchmarks: an empty native call against property round trips through the wrappers.
public static unsafe class CallLoops
{
	public static delegate* unmanaged<void> EmptyNative_Native;

	public static void EmptyNativeCalls(int count)
	{
		for (int i = 0; i < count; i++)
			EmptyNative_Native();
	}

	public static int TranslationReads(string entityName, int count)
	{
		var transform = Entity.FindEntityByName(entityName).Transform;
		float sum = 0.0f;
		for (int i = 0; i < count; i++)
			sum += transform.Translation.X;
		return (int)sum;
	}

	// Returns the count when the colour arrived; the loop does nothing but the sets.
	public static int SpriteColorSets(string entityName, int count)
	{
		var sprite = Entity.FindEntityByName(entityName).GetComponent<SpriteComponent>();
		var color = new Color(0.25f, 0.5f, 0.75f);
		for (int i = 0; i < count; i++)
			sprite.Color = color;
		return sprite.Color == color ? count : 0;
	}

	public static int OrthographicSizeReads(string entityName, int count)
	{
		var camera = Entity.FindEntityByName(entityName).GetComponent<CameraComponent>();
		float sum = 0.0f;
		for (int i = 0; i < count; i++)
			sum += camera.OrthographicSize;
		return (int)sum;
	}
}

// Plays its particle system, asks for five particles and reports what the system holds.
public class Sparkler : Entity
{
	private int m_Frame;

	private void OnUpdate()
	{
		var particles = GetComponent<ParticleSystemComponent>();
		if (++m_Frame == 1)
		{
			particles.Play();
			particles.Emit(5);
			Recorder.Add($"Asked:{particles.IsPlaying}:{particles.IsPaused}:{particles.ParticleCount}");
		}
		else
			Recorder.Add($"Count:{particles.ParticleCount}");
	}
}

// Has the method that a sequence's event track names; Empty, beside it on one entity, has not.
public class Cued : Entity
{
	private void OnCue() => Recorder.Add($"Cued:{ID}:OnCue");
}

// Runs the tests' hook from its update, to change the scene in the middle of a frame.
public unsafe class Meddler : Entity
{
	private void OnUpdate()
	{
		Recorder.Add($"Meddler:{ID}:OnUpdate");
		TestHooks.Spawn_Native();
	}
}

// A coroutine that ends in its first tick.
public class OneTick : Entity
{
	private void OnCreate() => StartCoroutine(Once());

	private IEnumerator Once()
	{
		Recorder.Add($"OneTick:{ID}:Tick");
		yield break;
	}
}

// Drives its entity's animator at its first update and reads the parameters back.
public class Animating : Entity
{
	private bool m_Done;

	private void OnUpdate()
	{
		if (m_Done)
			return;
		m_Done = true;
		var animator = GetComponent<AnimatorComponent>();
		animator.SetBool("Grounded", true);
		animator.SetFloat("Speed", 0.5f);
		animator.SetTrigger("Jump");
		animator.Play("Wave");
		Recorder.Add($"Animator:{animator.GetFloat("Grounded")}:{animator.GetBool("Speed")}:{animator.GetBool("Never")}:{animator.GetFloat("Never")}");
	}
}
