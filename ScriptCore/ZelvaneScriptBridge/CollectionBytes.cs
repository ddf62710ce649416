using System;
using System.Buffers.Binary;
using System.Collections;
using System.Collections.Generic;
using System.Text;

namespace ZelvaneEngine;

// Reads the engine's byte form of a stored collection: a u32 count, then each item by element type.
internal static class CollectionBytes
{
	internal static object Read(Type fieldType, ReadOnlySpan<byte> data)
	{
		Type element = fieldType.IsSZArray ? fieldType.GetElementType()
			: fieldType.IsGenericType && fieldType.GetGenericTypeDefinition() == typeof(List<>) ? fieldType.GetGenericArguments()[0] : null;
		if (element == null)
			return null;
		uint count = BinaryPrimitives.ReadUInt32LittleEndian(data);
		int offset = 4;
		var items = new List<object>();
		for (uint i = 0; i < count; i++)
		{
			object item = ReadItem(element, data, ref offset);
			if (item == null && element.IsValueType)
				return null; // truncated data: keep the field as it was
			items.Add(item);
		}
		if (fieldType.IsSZArray)
		{
			var array = Array.CreateInstance(element, items.Count);
			for (int i = 0; i < items.Count; i++)
				array.SetValue(items[i], i);
			return array;
		}
		var list = (IList)Activator.CreateInstance(fieldType);
		foreach (var item in items)
			list.Add(item);
		return list;
	}

	private static object ReadItem(Type element, ReadOnlySpan<byte> data, ref int offset)
	{
		int size = SizeOf(element);
		if (element == typeof(string))
		{
			if (offset + 4 > data.Length)
				return null;
			int length = (int)BinaryPrimitives.ReadUInt32LittleEndian(data.Slice(offset));
			offset += 4;
			if (length < 0 || offset + length > data.Length)
				return null;
			string text = Encoding.UTF8.GetString(data.Slice(offset, length));
			offset += length;
			return text;
		}
		if (size == 0 || offset + size > data.Length)
			return null;
		var bytes = data.Slice(offset, size);
		offset += size;
		if (element.IsEnum)
			return Enum.ToObject(element, BinaryPrimitives.ReadInt32LittleEndian(bytes));
		if (element == typeof(float)) return BinaryPrimitives.ReadSingleLittleEndian(bytes);
		if (element == typeof(double)) return BinaryPrimitives.ReadDoubleLittleEndian(bytes);
		if (element == typeof(int)) return BinaryPrimitives.ReadInt32LittleEndian(bytes);
		if (element == typeof(uint)) return BinaryPrimitives.ReadUInt32LittleEndian(bytes);
		if (element == typeof(long)) return BinaryPrimitives.ReadInt64LittleEndian(bytes);
		if (element == typeof(ulong)) return BinaryPrimitives.ReadUInt64LittleEndian(bytes);
		if (element == typeof(short)) return BinaryPrimitives.ReadInt16LittleEndian(bytes);
		if (element == typeof(ushort)) return BinaryPrimitives.ReadUInt16LittleEndian(bytes);
		if (element == typeof(char)) return (char)BinaryPrimitives.ReadUInt16LittleEndian(bytes);
		if (element == typeof(byte)) return bytes[0];
		if (element == typeof(bool)) return bytes[0] != 0;
		if (element == typeof(Vector2)) return new Vector2(F(bytes, 0), F(bytes, 1));
		if (element == typeof(Vector3)) return new Vector3(F(bytes, 0), F(bytes, 1), F(bytes, 2));
		if (element == typeof(Vector4)) return new Vector4(F(bytes, 0), F(bytes, 1), F(bytes, 2), F(bytes, 3));
		if (element == typeof(Color)) return new Color(F(bytes, 0), F(bytes, 1), F(bytes, 2), F(bytes, 3));
		ulong id = BinaryPrimitives.ReadUInt64LittleEndian(bytes);
		if (typeof(Entity).IsAssignableFrom(element))
			return id == 0 ? null : new Entity(id);
		return id == 0 ? null : AssetReference.Make(element, id);
	}

	private static float F(ReadOnlySpan<byte> bytes, int index) => BinaryPrimitives.ReadSingleLittleEndian(bytes.Slice(index * 4));

	private static int SizeOf(Type element)
	{
		if (element.IsEnum || element == typeof(float) || element == typeof(int) || element == typeof(uint)) return 4;
		if (element == typeof(char) || element == typeof(short) || element == typeof(ushort)) return 2;
		if (element == typeof(byte) || element == typeof(bool)) return 1;
		if (element == typeof(Vector3)) return 12;
		if (element == typeof(Vector4) || element == typeof(Color)) return 16;
		if (element == typeof(double) || element == typeof(long) || element == typeof(ulong) || element == typeof(Vector2)
			|| typeof(Entity).IsAssignableFrom(element) || typeof(AssetReference).IsAssignableFrom(element)) return 8;
		return 0;
	}
}
