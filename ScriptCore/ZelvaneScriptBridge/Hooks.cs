using System;
using System.Collections.Generic;
using System.Linq;
using System.Reflection;
using System.Runtime.Loader;

namespace ZelvaneEngine;

// Marks a static method without parameters that runs each time the game starts playing.
[AttributeUsage(AttributeTargets.Method)]
public sealed class OnPlayStartAttribute : Attribute { }

internal static class LoadedAssemblies
{
	// The script assemblies loaded beside this one.
	internal static IEnumerable<Assembly> All =>
		(AssemblyLoadContext.GetLoadContext(typeof(Entity).Assembly) ?? AssemblyLoadContext.Default).Assemblies;

	internal static IEnumerable<Type> Types => All.SelectMany(a =>
	{
		try { return a.GetTypes(); }
		catch (ReflectionTypeLoadException partial) { return partial.Types.Where(t => t != null); }
	});
}

public static class PlayStartHooks
{
	// Runs every [OnPlayStart] method; answers how many ran, or -1 when one of them threw.
	public static int RunAll()
	{
		int ran = 0;
		bool failed = false;
		foreach (var method in LoadedAssemblies.Types.SelectMany(t => t.GetMethods(BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.DeclaredOnly)))
		{
			if (method.GetCustomAttribute<OnPlayStartAttribute>() == null || method.GetParameters().Length != 0)
				continue;
			try { method.Invoke(null, null); ran++; }
			catch (Exception e) { failed = true; System.Console.Error.WriteLine($"[OnPlayStart] {method.DeclaringType?.FullName}.{method.Name}: {e.InnerException ?? e}"); }
		}
		return failed ? -1 : ran;
	}
}

public static class ScriptReflection
{
	// "Name=Value;Name=Value" for the enum type of that full name; empty when there is none.
	public static string EnumMembers(string typeName)
	{
		var type = LoadedAssemblies.All.Select(a => a.GetType(typeName)).FirstOrDefault(t => t != null) ?? Type.GetType(typeName);
		if (type == null || !type.IsEnum)
			return string.Empty;
		// Declaration order, as the script lists them.
		var members = type.GetFields(BindingFlags.Public | BindingFlags.Static);
		return string.Join(";", members.Select(member => $"{member.Name}={AsInt64(Convert.ChangeType(member.GetValue(null), Enum.GetUnderlyingType(type)))}"));
	}

	private static long AsInt64(object value) => value switch
	{
		ulong big => unchecked((long)big),
		_ => Convert.ToInt64(value),
	};
}

// Messages between scripts by type; emptied when the game starts and stops playing.
public static class MessageBus
{
	private static readonly Dictionary<Type, List<(object Owner, Delegate Handler)>> s_Handlers = new();

	public static void Subscribe<T>(object owner, Action<T> handler)
	{
		if (!s_Handlers.TryGetValue(typeof(T), out var handlers))
			s_Handlers[typeof(T)] = handlers = new();
		handlers.Add((owner, handler));
	}

	public static void Unsubscribe<T>(object owner) => s_Handlers.GetValueOrDefault(typeof(T))?.RemoveAll(h => h.Owner == owner);

	public static void UnsubscribeAll(object owner)
	{
		foreach (var handlers in s_Handlers.Values)
			handlers.RemoveAll(h => h.Owner == owner);
	}

	public static void Publish<T>(T message)
	{
		if (!s_Handlers.TryGetValue(typeof(T), out var handlers))
			return;
		foreach (var (_, handler) in handlers.ToArray())
			((Action<T>)handler)(message);
	}

	public static void Clear() => s_Handlers.Clear();
}
