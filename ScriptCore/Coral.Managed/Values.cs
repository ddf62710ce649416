using System;
using System.Reflection;
using System.Runtime.InteropServices;

namespace Coral.Managed;

// Raw native values to and from managed ones, by the argument codes and by field type.
internal static unsafe class Values
{
	internal const byte Object = 0, Int32 = 5, Int64 = 7, UInt64 = 8, Single = 9, Bool = 11, String = 12, Pointer = 13;

	internal static object ReadArgument(void* value, byte code) => code switch
	{
		Object => *(IntPtr*)value == IntPtr.Zero ? null : GCHandle.FromIntPtr(*(IntPtr*)value).Target,
		Int32 => *(int*)value,
		Int64 => *(long*)value,
		UInt64 => *(ulong*)value,
		Single => *(float*)value,
		Bool => *(byte*)value != 0,
		String => (*(NativeString*)value).ToString(),
		Pointer => *(IntPtr*)value,
		_ => throw new ArgumentException($"Unknown argument code {code}."),
	};

	internal static object[] ReadArguments(void** values, byte* codes, int count)
	{
		if (count == 0)
			return Array.Empty<object>();
		var args = new object[count];
		for (int i = 0; i < count; i++)
			args[i] = ReadArgument(values[i], codes[i]);
		return args;
	}

	// Pointer parameters take the address given with code 13.
	internal static void FitToParameters(MethodBase method, object[] args)
	{
		var parameters = method.GetParameters();
		for (int i = 0; i < args.Length; i++)
			if (parameters[i].ParameterType.IsPointer && args[i] is IntPtr address)
				args[i] = System.Reflection.Pointer.Box((void*)address, parameters[i].ParameterType);
	}

	internal static void WriteResult(object result, void* destination, byte code)
	{
		switch (code)
		{
			case Int32: *(int*)destination = result is null ? 0 : Convert.ToInt32(result); break;
			case String: *(NativeString*)destination = NativeString.From(result as string ?? result?.ToString()); break;
			default: throw new ArgumentException($"Unsupported result code {code}.");
		}
	}

	internal static object Read(Type type, void* source)
	{
		if (type == typeof(string))
			return (*(NativeString*)source).ToString();
		if (type.IsEnum)
			return Enum.ToObject(type, Read(Enum.GetUnderlyingType(type), source));
		return Type.GetTypeCode(type) switch
		{
			TypeCode.Boolean => *(byte*)source != 0,
			TypeCode.Char => *(char*)source,
			TypeCode.SByte => *(sbyte*)source,
			TypeCode.Byte => *(byte*)source,
			TypeCode.Int16 => *(short*)source,
			TypeCode.UInt16 => *(ushort*)source,
			TypeCode.Int32 => *(int*)source,
			TypeCode.UInt32 => *(uint*)source,
			TypeCode.Int64 => *(long*)source,
			TypeCode.UInt64 => *(ulong*)source,
			TypeCode.Single => *(float*)source,
			TypeCode.Double => *(double*)source,
			_ when type.IsValueType => Marshal.PtrToStructure((IntPtr)source, type),
			_ => throw new ArgumentException($"Fields of type {type.FullName} cannot be set from native code."),
		};
	}

	internal static void Write(Type type, object value, void* destination)
	{
		if (type == typeof(string))
		{
			*(NativeString*)destination = NativeString.From((string)value);
			return;
		}
		if (type.IsEnum)
		{
			var underlying = Enum.GetUnderlyingType(type);
			Write(underlying, Convert.ChangeType(value, underlying), destination);
			return;
		}
		switch (Type.GetTypeCode(type))
		{
			case TypeCode.Boolean: *(byte*)destination = (bool)value ? (byte)1 : (byte)0; break;
			case TypeCode.Char: *(char*)destination = (char)value; break;
			case TypeCode.SByte: *(sbyte*)destination = (sbyte)value; break;
			case TypeCode.Byte: *(byte*)destination = (byte)value; break;
			case TypeCode.Int16: *(short*)destination = (short)value; break;
			case TypeCode.UInt16: *(ushort*)destination = (ushort)value; break;
			case TypeCode.Int32: *(int*)destination = (int)value; break;
			case TypeCode.UInt32: *(uint*)destination = (uint)value; break;
			case TypeCode.Int64: *(long*)destination = (long)value; break;
			case TypeCode.UInt64: *(ulong*)destination = (ulong)value; break;
			case TypeCode.Single: *(float*)destination = (float)value; break;
			case TypeCode.Double: *(double*)destination = (double)value; break;
			default:
				if (!type.IsValueType)
					throw new ArgumentException($"Fields of type {type.FullName} cannot be read from native code.");
				Marshal.StructureToPtr(value, (IntPtr)destination, false);
				break;
		}
	}
}
