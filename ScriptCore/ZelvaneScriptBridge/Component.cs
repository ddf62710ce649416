namespace ZelvaneEngine;

// A component of an entity, reached through Entity.GetComponent<T>(); its type's full name names it to the engine.
public abstract class Component
{
	public Entity Entity { get; internal set; }

	public unsafe bool Enabled
	{
		get => InternalCalls.Component_GetEnabled_Native == null ||
			InternalCalls.WithHostString(GetType().FullName, name => InternalCalls.Component_GetEnabled_Native(Entity.ID, (HostString*)name) != 0);
		set
		{
			if (InternalCalls.Component_SetEnabled_Native != null)
				InternalCalls.WithHostString(GetType().FullName, name => { InternalCalls.Component_SetEnabled_Native(Entity.ID, (HostString*)name, value ? (byte)1 : (byte)0); return 0; });
		}
	}
}

public sealed class TransformComponent : Component { }
public sealed class ScriptComponent : Component { }

public static unsafe class Time
{
	public static float DeltaTime => InternalCalls.Time_GetDeltaTime_Native == null ? 0.0f : InternalCalls.Time_GetDeltaTime_Native();
	public static float FixedDeltaTime => InternalCalls.Time_GetFixedDeltaTime_Native == null ? 0.0f : InternalCalls.Time_GetFixedDeltaTime_Native();
}
