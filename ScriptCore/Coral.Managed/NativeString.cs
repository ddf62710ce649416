using System;
using System.Runtime.InteropServices;

namespace Coral.Managed;

// UTF-16 text crossing the native boundary. Texts the managed side hands out are allocated with
// NativeMemory (malloc), and the native side frees them.
[StructLayout(LayoutKind.Sequential)]
public unsafe struct NativeString
{
	public char* Data;
	public int Length;

	public override string ToString() => Data == null ? string.Empty : new string(Data, 0, Length);

	public static NativeString From(string text)
	{
		text ??= string.Empty;
		var result = new NativeString { Length = text.Length };
		result.Data = (char*)NativeMemory.Alloc((nuint)(text.Length + 1), sizeof(char));
		fixed (char* source = text)
			Buffer.MemoryCopy(source, result.Data, text.Length * sizeof(char), text.Length * sizeof(char));
		result.Data[text.Length] = '\0';
		return result;
	}
}
