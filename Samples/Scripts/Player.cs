using ZelvaneEngine;

namespace Sample;

// Moves the player with the arrow keys; Space drops a marker (a prefab) where the player stands, C rings
// the player's own sound once, T tints the player green and back, and R goes to the 3D room.
public class Player : Entity
{
	public float Speed = 4.0f;
	public Prefab MarkerPrefab = new Prefab(4101); // Assets/Prefabs/Marker.zvprefab

	private int m_Spawned;
	private bool m_Tinted;

	private void OnUpdate()
	{
		Vector3 move = new Vector3(0.0f, 0.0f, 0.0f);
		if (Input.IsKeyDown(KeyCode.Left)) move.X -= 1.0f;
		if (Input.IsKeyDown(KeyCode.Right)) move.X += 1.0f;
		if (Input.IsKeyDown(KeyCode.Down)) move.Y -= 1.0f;
		if (Input.IsKeyDown(KeyCode.Up)) move.Y += 1.0f;

		TransformComponent transform = Transform;
		if (move.X != 0.0f || move.Y != 0.0f)
		{
			Vector3 position = transform.Translation;
			position.X += move.X * Speed * Time.DeltaTime;
			position.Y += move.Y * Speed * Time.DeltaTime;
			transform.Translation = position;
		}

		if (Input.IsKeyPressed(KeyCode.Space))
		{
			Entity marker = MarkerPrefab.Instantiate();
			if (marker != null)
			{
				marker.Name = $"Marker {++m_Spawned}";
				Vector3 at = transform.Translation;
				at.Z = -0.1f;
				marker.Transform.Translation = at;
				Debug.Log($"Dropped marker {m_Spawned}");
			}
		}

		if (Input.IsKeyPressed(KeyCode.R))
			SceneManager.LoadSceneAsync("Assets/Scenes/Room.zelvane");

		if (Input.IsKeyPressed(KeyCode.T))
		{
			m_Tinted = !m_Tinted;
			GetComponent<SpriteComponent>().Color = m_Tinted ? new Color(0.3f, 1.0f, 0.3f) : Color.White;
		}

		if (Input.IsKeyPressed(KeyCode.C))
		{
			GetComponent<AudioSourceComponent>()?.PlayOneShot();
			Debug.Log("Chime");
		}
	}
}
