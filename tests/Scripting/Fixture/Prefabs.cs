using Zelvane.Testing;
using ZelvaneEngine;

namespace Fixture;

// The tip of the test prefab; Owner names the prefab's root.
public class PrefabTip : Entity
{
	public Entity Owner;
	public static Entity LastOwner;

	private void OnCreate() => LastOwner = Owner;
}

// At its first update instantiates prefab 700 and shows a mesh of its own on "Shown".
public class Spawner : Entity
{
	private bool m_Done;

	private void OnUpdate()
	{
		if (m_Done)
			return;
		m_Done = true;
		Entity root = new Prefab(700).Instantiate();
		Recorder.Add($"Prefab:{root?.Name}:{root?.ChildCount}:{PrefabTip.LastOwner?.ID == root?.ID}:{new Prefab(701).Instantiate() == null}");

		MeshAsset mesh = Mesh.Create(new[] { new Vector3(0.0f, 0.0f, 0.0f), new Vector3(1.0f, 0.0f, 0.0f), new Vector3(0.0f, 1.0f, 0.0f) });
		var shown = FindEntityByName("Shown").GetComponent<MeshComponent>();
		shown.Mesh = mesh;
		Recorder.Add($"Mesh:{mesh != null}:{shown.Mesh?.Handle == mesh?.Handle}:{Mesh.Create(new Vector3[0]) == null}");
	}
}
