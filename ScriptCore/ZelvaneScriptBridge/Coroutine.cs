using System.Collections;

namespace ZelvaneEngine;

// Something a coroutine can yield to wait longer than one frame.
public abstract class YieldInstruction
{
	internal abstract bool KeepWaiting(float deltaTime);
}

public sealed class WaitForSeconds : YieldInstruction
{
	private float m_Remaining;
	public WaitForSeconds(float seconds) { m_Remaining = seconds; }
	internal override bool KeepWaiting(float deltaTime) => (m_Remaining -= deltaTime) > 0.0f;
}

public sealed class WaitUntil : YieldInstruction
{
	private readonly System.Func<bool> m_Condition;
	public WaitUntil(System.Func<bool> condition) { m_Condition = condition; }
	internal override bool KeepWaiting(float deltaTime) => !m_Condition();
}

// Advanced once per frame after the script's OnUpdate; yielding null waits one frame,
// yielding another IEnumerator runs it to its end first.
public sealed class Coroutine : YieldInstruction
{
	private readonly System.Collections.Generic.Stack<IEnumerator> m_Stack = new();
	private YieldInstruction m_Waiting;

	internal Coroutine(IEnumerator routine) { m_Stack.Push(routine); }

	public bool IsDone => m_Stack.Count == 0;

	internal void Stop() { m_Stack.Clear(); m_Waiting = null; }

	internal override bool KeepWaiting(float deltaTime) => !IsDone;

	internal void Tick(float deltaTime)
	{
		if (m_Waiting != null && m_Waiting.KeepWaiting(deltaTime))
			return;
		m_Waiting = null;
		while (m_Stack.Count > 0)
		{
			var top = m_Stack.Peek();
			if (!top.MoveNext())
			{
				m_Stack.Pop();
				continue;
			}
			switch (top.Current)
			{
				case IEnumerator nested: m_Stack.Push(nested); continue;
				case YieldInstruction wait: m_Waiting = wait; break;
			}
			return;
		}
	}
}
