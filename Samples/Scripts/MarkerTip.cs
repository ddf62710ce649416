using ZelvaneEngine;

namespace Sample;

// The tip of a dropped marker (Assets/Prefabs/Marker.zvprefab); Marker names the marker it tops.
public class MarkerTip : Entity
{
	public Entity Marker;

	private void OnCreate() => Debug.Log($"{Name} tops {Marker?.Name}");
}
