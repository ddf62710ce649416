using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using System.Threading;

namespace Coral.Managed;

[StructLayout(LayoutKind.Sequential)]
internal struct InternalCall
{
	public NativeString ClassName;
	public NativeString FieldName;
	public IntPtr Function;
}

// The entry points native code calls. Every one catches what the managed code throws and reports it,
// so that an exception never crosses into native code.
public static unsafe partial class ManagedHost
{
	private enum LoadStatus { Success = 0, FileNotFound = 1, FileLoadFailure = 2, InvalidFilePath = 3, InvalidAssembly = 4, UnknownError = 5 }

	private sealed record AssemblyEntry(Assembly Assembly, ScriptLoadContext Context);
	private static readonly List<AssemblyEntry> s_Assemblies = new();
	// Object handles native code holds; one released by an unload may still be destroyed later.
	private static readonly HashSet<IntPtr> s_LiveObjects = new();

	// Exports() lists the entry points in the layout of the native ManagedFunctions record.
	[UnmanagedCallersOnly]
	public static int Initialize(IntPtr* functions, int count, delegate* unmanaged<NativeString, int, void> messageCallback,
		delegate* unmanaged<NativeString, void> exceptionCallback, int messageFilter)
	{
		Host.s_MessageCallback = messageCallback;
		Host.s_ExceptionCallback = exceptionCallback;
		Host.s_MessageFilter = messageFilter;
		IntPtr[] exports = Exports();
		if (count != exports.Length)
			return 1;
		for (int i = 0; i < exports.Length; i++)
			functions[i] = exports[i];
		return 0;
	}

	[UnmanagedCallersOnly]
	private static IntPtr CreateAssemblyLoadContext(NativeString name)
	{
		try { return GCHandle.ToIntPtr(GCHandle.Alloc(new ScriptLoadContext(name.ToString()))); }
		catch (Exception e) { Host.Report(e); return IntPtr.Zero; }
	}

	[UnmanagedCallersOnly]
	private static void UnloadAssemblyLoadContext(IntPtr contextHandle)
	{
		try
		{
			var handle = GCHandle.FromIntPtr(contextHandle);
			var context = (ScriptLoadContext)handle.Target;
			foreach (var objectHandle in context.Objects)
			{
				s_LiveObjects.Remove(objectHandle);
				GCHandle.FromIntPtr(objectHandle).Free();
			}
			context.Objects.Clear();
			for (int i = 0; i < s_Assemblies.Count; i++)
				if (s_Assemblies[i]?.Context == context)
					s_Assemblies[i] = null;
			TypeRegistry.Forget(context);
			context.Loaded.Clear();
			handle.Free();
			context.Unload();
			GC.Collect();
			GC.WaitForPendingFinalizers();
		}
		catch (Exception e) { Host.Report(e); }
	}

	[UnmanagedCallersOnly]
	private static int LoadAssembly(IntPtr contextHandle, NativeString path, int* status)
	{
		string file = path.ToString();
		try
		{
			var context = (ScriptLoadContext)GCHandle.FromIntPtr(contextHandle).Target;
			if (!File.Exists(file))
			{
				*status = (int)LoadStatus.FileNotFound;
				return -1;
			}
			// An assembly the context already holds (a package that also sits among the game libraries) is that record.
			string identity = AssemblyName.GetAssemblyName(file).FullName;
			int loaded = s_Assemblies.FindIndex(e => e != null && e.Context == context && e.Assembly.FullName == identity);
			if (loaded < 0)
			{
				// Loaded from memory, so a rebuilt file can be loaded again into a new context.
				using var image = new MemoryStream(File.ReadAllBytes(file));
				var assembly = context.LoadFromStream(image);
				context.Loaded.Add(assembly);
				s_Assemblies.Add(new AssemblyEntry(assembly, context));
				loaded = s_Assemblies.Count - 1;
			}
			*status = (int)LoadStatus.Success;
			return loaded;
		}
		catch (BadImageFormatException) { *status = (int)LoadStatus.InvalidAssembly; }
		catch (FileLoadException) { *status = (int)LoadStatus.FileLoadFailure; }
		catch (ArgumentException) { *status = (int)LoadStatus.InvalidFilePath; }
		catch (IOException) { *status = (int)LoadStatus.FileLoadFailure; }
		catch (Exception e) { Host.Report(e); *status = (int)LoadStatus.UnknownError; }
		return -1;
	}

	private static Assembly AssemblyOf(int id) =>
		(uint)id < (uint)s_Assemblies.Count && s_Assemblies[id] != null ? s_Assemblies[id].Assembly : null;

	// Lists come back in two calls: first with a null array for the count, then to fill it.
	private static void Fill<T>(T[] items, T* destination, int* count) where T : unmanaged
	{
		if (destination != null)
			for (int i = 0; i < Math.Min(*count, items.Length); i++)
				destination[i] = items[i];
		*count = items.Length;
	}

	[UnmanagedCallersOnly]
	private static void GetAssemblyTypes(int assemblyId, int* types, int* count)
	{
		try
		{
			Type[] listed;
			try { listed = AssemblyOf(assemblyId)?.GetTypes() ?? Array.Empty<Type>(); }
			catch (ReflectionTypeLoadException partial) { listed = partial.Types.Where(t => t != null).ToArray(); }
			Fill(listed.Select(TypeRegistry.GetId).ToArray(), types, count);
		}
		catch (Exception e) { Host.Report(e); *count = 0; }
	}

	[UnmanagedCallersOnly]
	private static int GetTypeByName(int assemblyId, NativeString name)
	{
		try { return TypeRegistry.GetId(AssemblyOf(assemblyId)?.GetType(name.ToString())); }
		catch (Exception e) { Host.Report(e); return -1; }
	}

	[UnmanagedCallersOnly]
	private static NativeString GetFullTypeName(int type)
	{
		try { return NativeString.From(TypeRegistry.Get(type).Type.FullName ?? TypeRegistry.Get(type).Type.Name); }
		catch (Exception e) { Host.Report(e); return default; }
	}

	[UnmanagedCallersOnly]
	private static byte IsTypeSubclassOf(int type, int baseType)
	{
		try { return TypeRegistry.Get(type).Type.IsSubclassOf(TypeRegistry.Get(baseType).Type) ? (byte)1 : (byte)0; }
		catch (Exception e) { Host.Report(e); return 0; }
	}

	[UnmanagedCallersOnly]
	private static byte IsTypeAbstract(int type)
	{
		try { return TypeRegistry.Get(type).Type.IsAbstract ? (byte)1 : (byte)0; }
		catch (Exception e) { Host.Report(e); return 0; }
	}

	[UnmanagedCallersOnly]
	private static byte IsTypeSZArray(int type)
	{
		try { return TypeRegistry.Get(type).Type.IsSZArray ? (byte)1 : (byte)0; }
		catch (Exception e) { Host.Report(e); return 0; }
	}

	[UnmanagedCallersOnly]
	private static int GetElementType(int type)
	{
		try { return TypeRegistry.GetId(TypeRegistry.Get(type).Type.GetElementType()); }
		catch (Exception e) { Host.Report(e); return -1; }
	}

	[UnmanagedCallersOnly]
	private static void GetTypeMethods(int type, IntPtr* methods, int* count)
	{
		try
		{
			var entry = TypeRegistry.Get(type);
			entry.MethodHandles ??= TypeRegistry.MethodsOf(entry.Type).Select(m => TypeRegistry.Track(entry, m)).ToArray();
			Fill(entry.MethodHandles, methods, count);
		}
		catch (Exception e) { Host.Report(e); *count = 0; }
	}

	[UnmanagedCallersOnly]
	private static NativeString GetMethodInfoName(IntPtr method)
	{
		try { return NativeString.From(((MethodInfo)GCHandle.FromIntPtr(method).Target).Name); }
		catch (Exception e) { Host.Report(e); return default; }
	}

	[UnmanagedCallersOnly]
	private static void GetTypeFields(int type, IntPtr* fields, int* count)
	{
		try
		{
			var entry = TypeRegistry.Get(type);
			entry.FieldHandles ??= entry.Type.GetFields(TypeRegistry.InstanceMembers).Select(f => TypeRegistry.Track(entry, f)).ToArray();
			Fill(entry.FieldHandles, fields, count);
		}
		catch (Exception e) { Host.Report(e); *count = 0; }
	}

	private static FieldInfo FieldOf(IntPtr handle) => (FieldInfo)GCHandle.FromIntPtr(handle).Target;

	[UnmanagedCallersOnly]
	private static NativeString GetFieldInfoName(IntPtr field)
	{
		try { return NativeString.From(FieldOf(field).Name); }
		catch (Exception e) { Host.Report(e); return default; }
	}

	[UnmanagedCallersOnly]
	private static int GetFieldInfoType(IntPtr field)
	{
		try { return TypeRegistry.GetId(FieldOf(field).FieldType); }
		catch (Exception e) { Host.Report(e); return -1; }
	}

	// 0 public, 1 private, 2 protected, 3 internal, 4 protected internal, 5 private protected.
	[UnmanagedCallersOnly]
	private static int GetFieldInfoAccessibility(IntPtr fieldHandle)
	{
		try
		{
			var field = FieldOf(fieldHandle);
			if (field.IsPublic) return 0;
			if (field.IsPrivate) return 1;
			if (field.IsFamily) return 2;
			if (field.IsAssembly) return 3;
			return field.IsFamilyOrAssembly ? 4 : 5;
		}
		catch (Exception e) { Host.Report(e); return 1; }
	}

	[UnmanagedCallersOnly]
	private static void GetFieldInfoAttributes(IntPtr fieldHandle, IntPtr* attributes, int* count)
	{
		try
		{
			var field = FieldOf(fieldHandle);
			var entry = TypeRegistry.Get(TypeRegistry.GetId(field.DeclaringType));
			Fill(field.CustomAttributes.Select(a => TypeRegistry.Track(entry, a)).ToArray(), attributes, count);
		}
		catch (Exception e) { Host.Report(e); *count = 0; }
	}

	[UnmanagedCallersOnly]
	private static int GetAttributeType(IntPtr attribute)
	{
		try { return TypeRegistry.GetId(((CustomAttributeData)GCHandle.FromIntPtr(attribute).Target).AttributeType); }
		catch (Exception e) { Host.Report(e); return -1; }
	}

	[UnmanagedCallersOnly]
	private static IntPtr CreateObject(int type, void** args, byte* codes, int count)
	{
		try
		{
			var entry = TypeRegistry.Get(type);
			var arguments = Values.ReadArguments(args, codes, count);
			object created = count == 0
				? Activator.CreateInstance(entry.Type, nonPublic: true)
				: Activator.CreateInstance(entry.Type, TypeRegistry.InstanceMembers, null, arguments, null);
			var handle = GCHandle.ToIntPtr(GCHandle.Alloc(created));
			entry.Owner?.Objects.Add(handle);
			s_LiveObjects.Add(handle);
			return handle;
		}
		catch (Exception e) { Host.Report(e); return IntPtr.Zero; }
	}

	[UnmanagedCallersOnly]
	private static void DestroyObject(IntPtr handle)
	{
		try
		{
			if (!s_LiveObjects.Remove(handle))
				return; // already freed when its context was unloaded
			var gcHandle = GCHandle.FromIntPtr(handle);
			if (gcHandle.Target is { } target && TypeRegistry.Get(TypeRegistry.GetId(target.GetType())).Owner is { } owner)
				owner.Objects.Remove(handle);
			gcHandle.Free();
		}
		catch (Exception e) { Host.Report(e); }
	}

	private static object Invoke(object target, int type, int nameId, NativeString name, void** args, byte* codes, int count)
	{
		var entry = TypeRegistry.Get(type);
		if (count == 0 && target != null)
		{
			TypeRegistry.Invoker(entry, nameId, name)(target);
			return null;
		}
		var arguments = Values.ReadArguments(args, codes, count);
		var method = TypeRegistry.FindMethod(entry, nameId, name, arguments);
		if (method == null)
			return null;
		Values.FitToParameters(method, arguments);
		return method.Invoke(method.IsStatic ? null : target, arguments);
	}

	[UnmanagedCallersOnly]
	private static void InvokeMethod(IntPtr handle, int type, int nameId, NativeString name, void** args, byte* codes, int count)
	{
		try { Invoke(GCHandle.FromIntPtr(handle).Target, type, nameId, name, args, codes, count); }
		catch (Exception e) { Host.Report(e); }
	}

	[UnmanagedCallersOnly]
	private static void InvokeStaticMethodRet(int type, int nameId, NativeString name, void** args, byte* codes, int count, void* result, byte resultCode)
	{
		try
		{
			var entry = TypeRegistry.Get(type);
			var arguments = Values.ReadArguments(args, codes, count);
			var method = TypeRegistry.FindMethod(entry, nameId, name, arguments);
			if (method == null)
				return;
			Values.FitToParameters(method, arguments);
			object returned = method.Invoke(null, arguments);
			if (result != null)
				Values.WriteResult(returned, result, resultCode);
		}
		catch (Exception e) { Host.Report(e); }
	}

	[UnmanagedCallersOnly]
	private static void SetFieldValue(IntPtr handle, int type, NativeString name, void* value)
	{
		try
		{
			object target = GCHandle.FromIntPtr(handle).Target;
			var field = TypeRegistry.FindField(TypeRegistry.Get(type), name.ToString());
			field?.SetValue(target, Values.Read(field.FieldType, value));
		}
		catch (Exception e) { Host.Report(e); }
	}

	[UnmanagedCallersOnly]
	private static void GetFieldValue(IntPtr handle, int type, NativeString name, void* value)
	{
		try
		{
			object target = GCHandle.FromIntPtr(handle).Target;
			var field = TypeRegistry.FindField(TypeRegistry.Get(type), name.ToString());
			if (field != null)
				Values.Write(field.FieldType, field.GetValue(target), value);
		}
		catch (Exception e) { Host.Report(e); }
	}

	// Compiles ahead what a start calls that the loading before it has not: the host's own paths, then
	// what the static Methods() of the named type of the assembly lists. Before each method it looks
	// whether the stop flag is set. Runs no game code; what fails to compile here fails again, and is
	// reported, where it is called.
	[UnmanagedCallersOnly]
	private static void PrepareCalls(int assemblyId, NativeString preparerType, IntPtr stopFlag)
	{
		try
		{
			Func<bool> stopped = () => Volatile.Read(ref *(byte*)stopFlag) != 0;
			PrepareNamed(stopped, typeof(ManagedHost), nameof(InvokeStaticMethodRet), nameof(InvokeMethod), nameof(Invoke));
			PrepareNamed(stopped, typeof(TypeRegistry), nameof(TypeRegistry.FindMethod), nameof(TypeRegistry.MethodName), nameof(TypeRegistry.MethodsOf),
				"Accepts", nameof(TypeRegistry.Invoker), nameof(TypeRegistry.MakeInvoker));
			PrepareNamed(stopped, typeof(Values), nameof(Values.ReadArguments), nameof(Values.ReadArgument), nameof(Values.FitToParameters), nameof(Values.WriteResult));
			PrepareNamed(stopped, typeof(NativeString), nameof(NativeString.ToString));
			if (stopped())
				return;
			var lister = AssemblyOf(assemblyId)?.GetType(preparerType.ToString())?.GetMethod("Methods", BindingFlags.Static | BindingFlags.NonPublic, Type.EmptyTypes);
			try
			{
				if (lister?.Invoke(null, null) is IEnumerable<MethodBase> methods)
					foreach (var method in methods)
					{
						if (stopped())
							return;
						Prepare(method);
					}
			}
			catch (Exception) { } // a type that does not load here fails the start's own look, which reports it
			// The first typed invoker costs the expression compiler's start; this one is never called.
			if (!stopped())
				TypeRegistry.MakeInvoker(typeof(List<int>).GetMethod(nameof(List<int>.Clear)));
		}
		catch (Exception e) { Host.Report(e); }
	}

	// The named methods of the type, with the closures and iterators of all its methods.
	private static void PrepareNamed(Func<bool> stopped, Type type, params string[] names)
	{
		foreach (var method in type.GetMethods(TypeRegistry.AllMethods | BindingFlags.DeclaredOnly))
			if (Array.IndexOf(names, method.Name) >= 0 && !stopped())
				Prepare(method);
		foreach (var nested in type.GetNestedTypes(BindingFlags.NonPublic))
			if (nested.IsDefined(typeof(CompilerGeneratedAttribute)))
				foreach (var method in nested.GetMethods(TypeRegistry.AllMethods | BindingFlags.DeclaredOnly))
					if (!stopped())
						Prepare(method);
	}

	private static void Prepare(MethodBase method)
	{
		if (method.IsAbstract || method.ContainsGenericParameters)
			return;
		try { RuntimeHelpers.PrepareMethod(method.MethodHandle); }
		catch (Exception) { } // compiled again, and reported, where it is called
	}

	[UnmanagedCallersOnly]
	private static void SetInternalCalls(int assemblyId, InternalCall* calls, int count)
	{
		try
		{
			var assembly = AssemblyOf(assemblyId);
			// Each class's fields are listed once: a look-up by name walks all of them.
			var classes = new Dictionary<string, Dictionary<string, FieldInfo>>();
			for (int i = 0; i < count && assembly != null; i++)
			{
				string className = calls[i].ClassName.ToString(), fieldName = calls[i].FieldName.ToString();
				if (!classes.TryGetValue(className, out var fields))
				{
					fields = new Dictionary<string, FieldInfo>();
					foreach (var declared in assembly.GetType(className)?.GetFields(BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic) ?? [])
						fields.TryAdd(declared.Name, declared);
					classes.Add(className, fields);
				}
				var field = fields.GetValueOrDefault(fieldName);
				if (field == null || !(field.FieldType.IsFunctionPointer || field.FieldType == typeof(IntPtr)))
				{
					Host.Log($"No internal-call field {className}.{fieldName} to receive the native function.", MessageLevel.Warning);
					continue;
				}
				field.SetValue(null, calls[i].Function);
			}
		}
		catch (Exception e) { Host.Report(e); }
	}
}
