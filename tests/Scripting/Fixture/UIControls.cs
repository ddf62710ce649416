using System;
using Zelvane.Testing;
using ZelvaneEngine;

namespace Fixture;

// Sets the UI controls of the scene's named entities through the component classes and records
// what reads back; the test looks at the components themselves between the updates.
public class UIControls : Entity
{
	private const ulong TextureHandle = 700;
	private const ulong RenderTextureHandle = 701;

	private int m_Updates;

	private void OnUpdate()
	{
		switch (++m_Updates)
		{
			case 1: SetControls(); break;
			case 2:
			case 3: SetTexture(); break;
			case 4: ClearTexture(); break;
			case 5: SetRenderTexture(); break;
		}
	}

	private void SetControls()
	{
		var dropdown = FindEntityByName("Dropdown").GetComponent<UIDropdownComponent>();
		dropdown.Options = new[] { "Red", "Green", "Blue" };
		string[] options = dropdown.Options;
		dropdown.Value = 7;
		int high = dropdown.Value;
		dropdown.Value = -2;
		int low = dropdown.Value;
		dropdown.Options = new[] { "", "Only" };
		int blanks = dropdown.Options.Length;
		dropdown.Options = Array.Empty<string>();
		int none = dropdown.Options.Length;
		dropdown.Options = new[] { "Red", "Green", "Blue" };
		Recorder.Add($"Dropdown:{string.Join("|", options)}:{high}:{low}:{blanks}:{none}");

		var a = FindEntityByName("Field A").GetComponent<UIInputFieldComponent>();
		var b = FindEntityByName("Field B").GetComponent<UIInputFieldComponent>();
		a.IsFocused = true;
		b.IsFocused = true;
		a.Text = "ab";
		Recorder.Add($"Focus:{a.IsFocused}:{b.IsFocused}");

		const string greeting = "Grüße € 😀";
		var label = FindEntityByName("Label").GetComponent<UITextComponent>();
		label.Text = greeting;
		b.Text = greeting;
		Recorder.Add($"Utf8:{label.Text == greeting}:{b.Text == greeting}:{b.Text.Length}");

		var scrollbar = FindEntityByName("Scrollbar").GetComponent<UIScrollbarComponent>();
		var slider = FindEntityByName("Slider").GetComponent<UISliderComponent>();
		scrollbar.Value = 1.5f;
		slider.Value = 1.5f;
		Recorder.Add($"Values:{scrollbar.Value}:{slider.Value}");
	}

	// Set twice, in two updates: the second time the image keeps the texture it resolved.
	private void SetTexture()
	{
		var image = FindEntityByName("Image").GetComponent<UIImageComponent>();
		image.Texture = new Texture(TextureHandle);
		Recorder.Add($"Texture:{image.Texture?.Handle}");
	}

	private void SetRenderTexture()
	{
		var image = FindEntityByName("Image").GetComponent<UIImageComponent>();
		image.Texture = new Texture(RenderTextureHandle);
		Recorder.Add($"Texture:{image.Texture?.Handle}");
	}

	private void ClearTexture()
	{
		var image = FindEntityByName("Image").GetComponent<UIImageComponent>();
		image.Texture = null;
		Recorder.Add($"Cleared:{image.Texture == null}");
	}
}
