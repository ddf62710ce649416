namespace ZelvaneEngine;

public static unsafe class Application
{
	// The current frame still finishes.
	public static void Quit() => InternalCalls.Application_Exit_Native();
}

public static unsafe class Time
{
	// Seconds of the current frame step, or the fixed step while fixed updates run.
	public static float DeltaTime => InternalCalls.Time_GetDeltaTime_Native();
	public static float FixedDeltaTime => InternalCalls.Time_GetFixedDeltaTime_Native();
}

public static unsafe class Screen
{
	public static int Width => InternalCalls.Screen_GetWidth_Native();
	public static int Height => InternalCalls.Screen_GetHeight_Native();
}

public static unsafe class SceneManager
{
	public static string ActiveSceneName => InternalCalls.SceneManager_GetActiveSceneName_Native().TakeOwnership();

	// The switch comes a few frames later, once the scene's assets are loaded.
	public static void LoadSceneAsync(string scenePath)
	{
		fixed (char* text = scenePath)
		{
			var host = HostString.Borrow(text, scenePath);
			InternalCalls.SceneManager_LoadSceneAsync_Native(&host);
		}
	}
}

// Messages on the engine's console, as written: braces are not placeholders.
public static unsafe class Console
{
	public static void Log(string message) { fixed (char* text = message) { var host = HostString.Borrow(text, message); InternalCalls.Console_Log_Native(&host); } }
	public static void Warn(string message) { fixed (char* text = message) { var host = HostString.Borrow(text, message); InternalCalls.Console_Warn_Native(&host); } }
	public static void Error(string message) { fixed (char* text = message) { var host = HostString.Borrow(text, message); InternalCalls.Console_Error_Native(&host); } }
}

public static unsafe class Debug
{
	public static void Log(string message) => Console.Log(message);
	public static void LogWarning(string message) => Console.Warn(message);
	public static void LogError(string message) => Console.Error(message);

	// A line that stays for the given seconds (0: one frame).
	public static void DrawLine(Vector3 start, Vector3 end, Color color, float seconds = 0.0f)
	{
		Vector4 colour = color;
		InternalCalls.Debug_DrawLine_Native(&start, &end, &colour, seconds);
	}
}

public static unsafe class LayerMask
{
	// -1 when no layer has the name.
	public static int NameToLayer(string name)
	{
		fixed (char* text = name)
		{
			var host = HostString.Borrow(text, name);
			return InternalCalls.LayerMask_NameToLayer_Native(&host);
		}
	}

	// Empty outside 0..31.
	public static string LayerToName(int layer) => InternalCalls.LayerMask_LayerToName_Native(layer).TakeOwnership();

}

public static unsafe class Localization
{
	// The language in which localised texts are shown; "English" at first.
	public static string Language
	{
		get => InternalCalls.Localization_GetLanguage_Native().TakeOwnership();
		set { fixed (char* text = value) { var host = HostString.Borrow(text, value); InternalCalls.Localization_SetLanguage_Native(&host); } }
	}
}
