using System.Runtime.InteropServices;

namespace ZelvaneEngine;

// Text owned by whoever made it: scripts pass their own, the engine's results are freed here.
[StructLayout(LayoutKind.Sequential)]
internal unsafe struct HostString
{
	public char* Data;
	public int Length;

	// A script's text, pinned by the caller for the length of the call; null is the empty text.
	public static HostString Borrow(char* data, string text) => new HostString { Data = data, Length = text?.Length ?? 0 };

	public string TakeOwnership()
	{
		string text = Data == null ? string.Empty : new string(Data, 0, Length);
		NativeMemory.Free(Data);
		Data = null;
		return text;
	}
}

