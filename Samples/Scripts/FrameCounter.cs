using ZelvaneEngine;

namespace Sample;

// Counts the frames it lives through. Its entity is kept across scene switches, so the count goes
// on in the next scene and OnCreate runs once.
public class FrameCounter : Entity
{
	public int Frames;

	private void OnCreate() => Debug.Log($"{Name} counts frames");

	private void OnUpdate() => ++Frames;
}
