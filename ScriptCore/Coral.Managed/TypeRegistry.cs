using System;
using System.Collections.Generic;
using System.Linq;
using System.Linq.Expressions;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using System.Runtime.Loader;

namespace Coral.Managed;

// What the host knows of one type. Native code names types by their index in the registry.
internal sealed class TypeEntry
{
	internal Type Type;
	internal ScriptLoadContext Owner;
	internal IntPtr[] MethodHandles;
	internal IntPtr[] FieldHandles;
	internal Action<object>[] Invokers = Array.Empty<Action<object>>();
	internal readonly Dictionary<(int Name, int Arity), MethodInfo> Methods = new();
	internal readonly Dictionary<string, FieldInfo> Fields = new();
	internal readonly List<GCHandle> Handles = new();
}

internal static class TypeRegistry
{
	internal const BindingFlags InstanceMembers = BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic;
	internal const BindingFlags AllMethods = InstanceMembers | BindingFlags.Static;

	private static readonly List<TypeEntry> s_Entries = new();
	private static readonly Dictionary<Type, int> s_Ids = new();
	private static readonly List<string> s_MethodNames = new();

	internal static int GetId(Type type)
	{
		if (type == null)
			return -1;
		if (s_Ids.TryGetValue(type, out int id))
			return id;
		id = s_Entries.Count;
		s_Entries.Add(new TypeEntry { Type = type, Owner = OwnerOf(type) });
		s_Ids.Add(type, id);
		return id;
	}

	// Inlined into the per-frame calls; the failure is thrown out of line.
	[MethodImpl(MethodImplOptions.AggressiveInlining)]
	internal static TypeEntry Get(int id)
	{
		var entry = (uint)id < (uint)s_Entries.Count ? s_Entries[id] : null;
		return entry ?? UnknownType(id);
	}

	[MethodImpl(MethodImplOptions.NoInlining)]
	private static TypeEntry UnknownType(int id) => throw new ArgumentException($"Type id {id} does not name a loaded type.");

	// Method names are numbered on the native side; the text is kept the first time a number is seen.
	internal static string MethodName(int nameId, NativeString name)
	{
		while (s_MethodNames.Count <= nameId)
			s_MethodNames.Add(null);
		return s_MethodNames[nameId] ??= name.ToString();
	}

	internal static IntPtr Track(TypeEntry entry, object target)
	{
		var handle = GCHandle.Alloc(target);
		entry.Handles.Add(handle);
		return GCHandle.ToIntPtr(handle);
	}

	internal static MethodInfo FindMethod(TypeEntry entry, int nameId, NativeString nameText, object[] args)
	{
		if (entry.Methods.TryGetValue((nameId, args.Length), out var cached))
			return cached;
		string name = MethodName(nameId, nameText);
		var candidates = MethodsOf(entry.Type).Where(m => m.Name == name && m.GetParameters().Length == args.Length).ToArray();
		MethodInfo method = candidates.FirstOrDefault(m => Accepts(m.GetParameters(), args)) ?? candidates.FirstOrDefault();
		if (method == null)
			Host.Log($"Method '{name}' with {args.Length} argument(s) not found on {entry.Type.FullName}.", MessageLevel.Error);
		entry.Methods[(nameId, args.Length)] = method;
		return method;
	}

	// The methods a type declares and those of its base types, private ones included, most derived first:
	// a script's private lifecycle method still runs for a class derived from that script.
	internal static IEnumerable<MethodInfo> MethodsOf(Type type)
	{
		for (; type != null; type = type.BaseType)
			foreach (var method in type.GetMethods(AllMethods | BindingFlags.DeclaredOnly))
				yield return method;
	}

	internal static FieldInfo FindField(TypeEntry entry, string name)
	{
		if (entry.Fields.TryGetValue(name, out var cached))
			return cached;
		FieldInfo field = null;
		for (var type = entry.Type; type != null && field == null; type = type.BaseType)
			field = type.GetField(name, InstanceMembers | BindingFlags.DeclaredOnly);
		if (field == null)
			Host.Log($"Field '{name}' not found on {entry.Type.FullName}.", MessageLevel.Error);
		entry.Fields[name] = field;
		return field;
	}

	// Zero-argument calls are the per-frame path: one typed delegate per type and method name.
	[MethodImpl(MethodImplOptions.AggressiveInlining)]
	internal static Action<object> Invoker(TypeEntry entry, int nameId, NativeString name)
	{
		var invokers = entry.Invokers;
		return (uint)nameId < (uint)invokers.Length && invokers[nameId] is { } invoker ? invoker : AddInvoker(entry, nameId, name);
	}

	[MethodImpl(MethodImplOptions.NoInlining)]
	private static Action<object> AddInvoker(TypeEntry entry, int nameId, NativeString name)
	{
		if (nameId >= entry.Invokers.Length)
			Array.Resize(ref entry.Invokers, Math.Max(nameId + 1, entry.Invokers.Length * 2));
		var method = FindMethod(entry, nameId, name, Array.Empty<object>());
		Action<object> invoker = method == null ? static _ => { } : MakeInvoker(method);
		entry.Invokers[nameId] = invoker;
		return invoker;
	}

	internal static Action<object> MakeInvoker(MethodInfo method)
	{
		var declaring = method.DeclaringType;
		if (method.IsStatic || method.ReturnType != typeof(void) || declaring == null || declaring.IsValueType || declaring.ContainsGenericParameters)
			return target => method.Invoke(method.IsStatic ? null : target, null);
		// One compiled call with the cast inside: the per-frame path pays for a single delegate.
		var target = Expression.Parameter(typeof(object), "target");
		return Expression.Lambda<Action<object>>(Expression.Call(Expression.Convert(target, declaring), method), target).Compile();
	}

	private static bool Accepts(ParameterInfo[] parameters, object[] args)
	{
		for (int i = 0; i < args.Length; i++)
		{
			var type = parameters[i].ParameterType;
			if (args[i] == null ? type.IsValueType : !(type.IsInstanceOfType(args[i]) || (type.IsPointer && args[i] is IntPtr)))
				return false;
		}
		return true;
	}

	// Drops every type that belongs to the context, with the handles and delegates that would keep it alive.
	internal static void Forget(ScriptLoadContext context)
	{
		for (int id = 0; id < s_Entries.Count; id++)
		{
			var entry = s_Entries[id];
			if (entry == null || entry.Owner != context)
				continue;
			foreach (var handle in entry.Handles)
				handle.Free();
			s_Ids.Remove(entry.Type);
			s_Entries[id] = null;
		}
	}

	private static ScriptLoadContext OwnerOf(Type type)
	{
		if (!type.IsCollectible)
			return null;
		if (AssemblyLoadContext.GetLoadContext(type.Assembly) is ScriptLoadContext own)
			return own;
		if (type.HasElementType)
			return OwnerOf(type.GetElementType());
		return type.IsGenericType ? type.GetGenericArguments().Select(OwnerOf).FirstOrDefault(c => c != null) : null;
	}
}
