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

	internal static IEnumerable<Type> Types => TypesOf(All);

	internal static IEnumerable<Type> TypesOf(IEnumerable<Assembly> assemblies) => assemblies.SelectMany(a =>
	{
		try { return a.GetTypes(); }
		catch (ReflectionTypeLoadException partial) { return partial.Types.Where(t => t != null); }
	});
}

public static class PlayStartHooks
{
	// Hooks found ahead of the first start by the loading, which hands them over with the loaded
	// assemblies, and the assemblies they were found in.
	private static Assembly[] s_FoundIn;
	private static MethodInfo[] s_Found;

	private static IEnumerable<MethodInfo> Find(IEnumerable<Assembly> assemblies) =>
		LoadedAssemblies.TypesOf(assemblies)
			.SelectMany(t => t.GetMethods(BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.DeclaredOnly))
			.Where(m => m.IsDefined(typeof(OnPlayStartAttribute), true) && m.GetParameters().Length == 0);

	// What fails here is left to the start, which meets it again and reports it.
	internal static void FindAhead()
	{
		var assemblies = LoadedAssemblies.All.ToArray();
		try { s_Found = Find(assemblies).ToArray(); }
		catch (Exception) { return; }
		s_FoundIn = assemblies;
	}

	// Runs every [OnPlayStart] method; answers how many ran, or -1 when one of them threw. The hooks
	// found ahead stand while the assemblies are those they were found in; later starts look again.
	public static int RunAll()
	{
		var assemblies = LoadedAssemblies.All.ToArray();
		IEnumerable<MethodInfo> hooks = s_FoundIn != null && s_FoundIn.SequenceEqual(assemblies) ? s_Found : Find(assemblies);
		s_FoundIn = null;
		s_Found = null;
		int ran = 0;
		bool failed = false;
		foreach (var method in hooks)
		{
			try { method.Invoke(null, null); ran++; }
			catch (Exception e) { failed = true; System.Console.Error.WriteLine($"[OnPlayStart] {method.DeclaringType?.FullName}.{method.Name}: {e.InnerException ?? e}"); }
		}
		return failed ? -1 : ran;
	}
}

// What the first start and frame call, in the order they call it, for the host to compile ahead
// while nothing waits for the loading; the play-start hooks are found on the way. Runs no game code.
internal static class StartPreparation
{
	private const BindingFlags Declared = BindingFlags.Static | BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.DeclaredOnly;
	// What the start and the first frame call on each script instance.
	private static readonly HashSet<string> s_InstanceCalls = new() { "SetID", "__SetCoroutineFlag", "OnCreate", "OnEnable", "OnStart", "OnUpdate" };

	private static IEnumerable<MethodBase> Methods()
	{
		foreach (var type in new[] { typeof(MessageBus), typeof(PlayStartHooks), typeof(LoadedAssemblies) })
			foreach (var method in DeclaredBy(type))
				yield return method;
		PlayStartHooks.FindAhead();
		foreach (var type in LoadedAssemblies.Types)
		{
			if (type.IsAbstract || type.ContainsGenericParameters || !type.IsSubclassOf(typeof(Entity)))
				continue;
			if (type.GetConstructor(BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic, Type.EmptyTypes) is { } constructor)
				yield return constructor;
			for (var declaring = type; declaring != null; declaring = declaring.BaseType)
				foreach (var method in declaring.GetMethods(Declared))
					if (s_InstanceCalls.Contains(method.Name) && method.GetParameters().Length <= 1)
						yield return method;
		}
	}

	// The type's static initializer and methods, with those of its closures.
	private static IEnumerable<MethodBase> DeclaredBy(Type type)
	{
		if (type.TypeInitializer is { } initializer)
			yield return initializer;
		foreach (var method in type.GetMethods(Declared))
			yield return method;
		foreach (var nested in type.GetNestedTypes(BindingFlags.Public | BindingFlags.NonPublic))
			foreach (var method in DeclaredBy(nested))
				yield return method;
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
