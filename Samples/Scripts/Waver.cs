using ZelvaneEngine;

namespace Sample;

// Starts the bar's wave when W is pressed.
public class Waver : Entity
{
	private void OnUpdate()
	{
		if (Input.IsKeyPressed(KeyCode.W))
			GetComponent<AnimatorComponent>().SetTrigger("Wave");
	}
}
