using ZelvaneEngine;

namespace Sample;

// The overlay menu's canvas: its button rings the player's chime.
public class Menu : Entity
{
	private int m_Clicks;

	private void OnChimeClicked()
	{
		Entity player = FindEntityByName("Player");
		player?.GetComponent<AudioSourceComponent>()?.PlayOneShot();
		Debug.Log($"Chime button clicked {++m_Clicks}");
	}
}

// The menu's speed dropdown: each option sets how fast the arrow keys move the player.
public class SpeedChoice : Entity
{
	private static readonly float[] s_Speeds = { 4.0f, 8.0f, 2.0f }; // Walk, Run, Crawl

	private void OnDropdownChanged(int value)
	{
		string[] options = GetComponent<UIDropdownComponent>().Options;
		Player player = FindEntityByName("Player")?.As<Player>();
		if (player != null && value >= 0 && value < s_Speeds.Length)
			player.Speed = s_Speeds[value];
		Debug.Log($"Speed {(value >= 0 && value < options.Length ? options[value] : "?")} ({value})");
	}
}

// The menu's name field: typed text arrives with each change, and Enter submits it.
public class NameEntry : Entity
{
	private void OnInputChanged(string text)
	{
		Debug.Log($"Name changed to '{text}'");
	}

	private void OnInputSubmit(string text)
	{
		Debug.Log($"Name submitted: '{text}'");
	}
}
