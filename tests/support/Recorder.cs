using System.Collections.Generic;

namespace Zelvane.Testing;

// What the fixture scripts saw, read back by the native side of the test.
public static class Recorder
{
	private static readonly List<string> s_Calls = new();

	public static void Add(string call) => s_Calls.Add(call);

	public static string Take()
	{
		string text = string.Join(";", s_Calls);
		s_Calls.Clear();
		return text;
	}
}
