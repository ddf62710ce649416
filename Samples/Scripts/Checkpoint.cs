using ZelvaneEngine;

namespace Sample;

// A trigger zone that reports whatever passes into it.
public class Checkpoint : Entity
{
	private void OnTrigger2DEnter(Entity other) => Debug.Log($"{other.Name} passed {Name}");
}
