using System.Runtime.InteropServices;

namespace ZelvaneEngine;

// Text owned by whoever made it: scripts pass their own, the engine's results are freed here.
[StructLayout(LayoutKind.Sequential)]
internal unsafe struct HostString
{
	public char* Data;
	public int Length;

	public static HostString Borrow(char* data, int length) => new HostString { Data = data, Length = length };

	public string TakeOwnership()
	{
		string text = Data == null ? string.Empty : new string(Data, 0, Length);
		NativeMemory.Free(Data);
		Data = null;
		return text;
	}
}

// Native functions of the engine; the engine fills these fields when it loads the assemblies.
#pragma warning disable CS0649 // assigned by the engine through reflection
internal static unsafe class InternalCalls
{
	internal static delegate* unmanaged<ulong, void> Entity_Destroy_Native;
	internal static delegate* unmanaged<ulong, byte> Entity_Exists_Native;
	internal static delegate* unmanaged<ulong, HostString> Entity_GetName_Native;
	internal static delegate* unmanaged<ulong, HostString*, void> Entity_AddComponent_Native;
	internal static delegate* unmanaged<ulong, HostString*, byte> Entity_HasComponent_Native;
	internal static delegate* unmanaged<ulong, HostString*, byte> Component_GetEnabled_Native;
	internal static delegate* unmanaged<ulong, HostString*, byte, void> Component_SetEnabled_Native;
	internal static delegate* unmanaged<float> Time_GetDeltaTime_Native;
	internal static delegate* unmanaged<float> Time_GetFixedDeltaTime_Native;

#pragma warning restore CS0649

	// Passes a script's text to the engine without copying it.
	internal static TResult WithHostString<TResult>(string text, System.Func<System.IntPtr, TResult> call)
	{
		fixed (char* data = text)
		{
			var host = HostString.Borrow(data, text.Length);
			return call((System.IntPtr)(&host));
		}
	}
}
