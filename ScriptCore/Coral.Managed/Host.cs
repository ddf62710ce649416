using System;
using System.Reflection;
using System.Runtime.InteropServices;

namespace Coral.Managed;

internal enum MessageLevel { Trace = 1, Info = 2, Warning = 4, Error = 8 }

// The native callbacks for messages and for exceptions that escape a call from native code.
internal static unsafe class Host
{
	internal static delegate* unmanaged<NativeString, int, void> s_MessageCallback;
	internal static delegate* unmanaged<NativeString, void> s_ExceptionCallback;
	internal static int s_MessageFilter;

	internal static void Log(string text, MessageLevel level)
	{
		if (s_MessageCallback == null || ((int)level & s_MessageFilter) == 0)
			return;
		var message = NativeString.From(text);
		try { s_MessageCallback(message, (int)level); }
		finally { NativeMemory.Free(message.Data); }
	}

	internal static void Report(Exception exception)
	{
		while (exception is TargetInvocationException { InnerException: not null } wrapper)
			exception = wrapper.InnerException;
		if (s_ExceptionCallback == null)
			return;
		var text = NativeString.From(exception.ToString());
		try { s_ExceptionCallback(text); }
		finally { NativeMemory.Free(text.Data); }
	}
}
