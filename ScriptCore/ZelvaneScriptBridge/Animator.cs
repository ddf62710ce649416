namespace ZelvaneEngine;

// The entity's animator: parameters of its state machine and a jump to a base-layer state.
// Values set before the animator first runs give way to the graph's defaults.
public sealed unsafe class AnimatorComponent : Component
{
	public void SetFloat(string name, float value)
	{
		fixed (char* text = name)
		{
			var host = HostString.Borrow(text, name);
			InternalCalls.AnimatorComponent_SetFloat_Native(Entity.ID, &host, value);
		}
	}

	public float GetFloat(string name)
	{
		fixed (char* text = name)
		{
			var host = HostString.Borrow(text, name);
			return InternalCalls.AnimatorComponent_GetFloat_Native(Entity.ID, &host);
		}
	}

	public void SetBool(string name, bool value)
	{
		fixed (char* text = name)
		{
			var host = HostString.Borrow(text, name);
			InternalCalls.AnimatorComponent_SetBool_Native(Entity.ID, &host, value ? (byte)1 : (byte)0);
		}
	}

	public bool GetBool(string name)
	{
		fixed (char* text = name)
		{
			var host = HostString.Borrow(text, name);
			return InternalCalls.AnimatorComponent_GetBool_Native(Entity.ID, &host) != 0;
		}
	}

	// Stays set until a transition that tests it starts.
	public void SetTrigger(string name)
	{
		fixed (char* text = name)
		{
			var host = HostString.Borrow(text, name);
			InternalCalls.AnimatorComponent_SetTrigger_Native(Entity.ID, &host);
		}
	}

	// Restarts the first base-layer state of that name; an unknown name changes nothing.
	public void Play(string stateName)
	{
		fixed (char* text = stateName)
		{
			var host = HostString.Borrow(text, stateName);
			InternalCalls.AnimatorComponent_Play_Native(Entity.ID, &host);
		}
	}
}
