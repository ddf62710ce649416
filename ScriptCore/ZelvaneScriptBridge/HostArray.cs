using System.Runtime.InteropServices;

namespace ZelvaneEngine;

// A managed array's elements, pinned by the caller for the length of the call; null is empty.
[StructLayout(LayoutKind.Sequential)]
internal unsafe struct HostArray
{
	public void* Data;
	public int Length;

	public static HostArray Borrow(void* data, int length) => new HostArray { Data = data, Length = length };
}
