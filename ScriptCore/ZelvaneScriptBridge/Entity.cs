using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.InteropServices;

namespace ZelvaneEngine;

// Base of every script. The lifecycle methods (OnCreate, OnUpdate, ...) are not declared here:
// the engine calls only those a script declares itself.
public class Entity
{
	private readonly List<Coroutine> m_Coroutines = new();

	protected Entity() { }
	internal Entity(ulong id) { ID = id; }

	public ulong ID { get; private set; }

	public unsafe string Name => InternalCalls.Entity_GetName_Native == null ? string.Empty : InternalCalls.Entity_GetName_Native(ID).TakeOwnership();
	public unsafe bool Exists => InternalCalls.Entity_Exists_Native != null && InternalCalls.Entity_Exists_Native(ID) != 0;

	// The entity leaves the scene at the end of the current frame.
	public unsafe void Destroy()
	{
		if (InternalCalls.Entity_Destroy_Native != null)
			InternalCalls.Entity_Destroy_Native(ID);
	}

	public unsafe bool HasComponent<T>() where T : Component, new() =>
		InternalCalls.Entity_HasComponent_Native != null &&
		InternalCalls.WithHostString(typeof(T).FullName, name => InternalCalls.Entity_HasComponent_Native(ID, (HostString*)name) != 0);

	public T GetComponent<T>() where T : Component, new() => HasComponent<T>() ? new T { Entity = this } : null;

	public unsafe T AddComponent<T>() where T : Component, new()
	{
		if (InternalCalls.Entity_AddComponent_Native != null)
			InternalCalls.WithHostString(typeof(T).FullName, name => { InternalCalls.Entity_AddComponent_Native(ID, (HostString*)name); return 0; });
		return new T { Entity = this };
	}

	public Coroutine StartCoroutine(IEnumerator routine)
	{
		var coroutine = new Coroutine(routine);
		m_Coroutines.Add(coroutine);
		return coroutine;
	}

	public void StopCoroutine(Coroutine coroutine) => coroutine?.Stop();
	public void StopAllCoroutines() { foreach (var coroutine in m_Coroutines) coroutine.Stop(); m_Coroutines.Clear(); }

	public override bool Equals(object other) => other is Entity entity && entity.ID == ID;
	public override int GetHashCode() => ID.GetHashCode();
	public static bool operator ==(Entity a, Entity b) => a is null ? b is null : a.Equals(b);
	public static bool operator !=(Entity a, Entity b) => !(a == b);

	// Hooks the engine calls by name; internal, so that scripts inherit them without seeing them.
	internal void SetID(ulong id) => ID = id;

	internal void __TickCoroutines()
	{
		// Coroutines started while ticking wait for the next frame.
		int count = m_Coroutines.Count;
		for (int i = 0; i < count; i++)
			m_Coroutines[i].Tick(Time.DeltaTime);
		m_Coroutines.RemoveAll(c => c.IsDone);
	}

	internal void __OnDestroy()
	{
		StopAllCoroutines();
		MessageBus.UnsubscribeAll(this);
	}

	internal unsafe void SetCollectionBytes(string fieldName, IntPtr bytes, int count)
	{
		var field = FindField(fieldName);
		if (field == null || count < 4)
			return;
		var data = new ReadOnlySpan<byte>((void*)bytes, count);
		var value = CollectionBytes.Read(field.FieldType, data);
		if (value != null)
			field.SetValue(this, value);
	}

	internal void SetEntityFieldID(string fieldName, ulong id)
	{
		var field = FindField(fieldName);
		if (field != null && typeof(Entity).IsAssignableFrom(field.FieldType))
			field.SetValue(this, id == 0 ? null : new Entity(id));
	}

	internal void SetEnumField(string fieldName, long value)
	{
		var field = FindField(fieldName);
		if (field != null && field.FieldType.IsEnum)
			field.SetValue(this, Enum.ToObject(field.FieldType, value));
	}

	internal void SetPrefabFieldID(string fieldName, ulong handle)
	{
		var field = FindField(fieldName);
		if (field != null && typeof(AssetReference).IsAssignableFrom(field.FieldType))
			field.SetValue(this, handle == 0 ? null : AssetReference.Make(field.FieldType, handle));
	}

	private FieldInfo FindField(string name)
	{
		for (var type = GetType(); type != null; type = type.BaseType)
		{
			var field = type.GetField(name, BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.DeclaredOnly);
			if (field != null)
				return field;
		}
		return null;
	}
}
