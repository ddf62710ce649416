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
	// The native instance's flag: set while this script holds coroutines, so that the engine ticks only those that do.
	private unsafe byte* m_HoldsCoroutines;

	protected Entity() { }
	internal Entity(ulong id) { ID = id; }

	public ulong ID { get; private set; }

	public unsafe string Name
	{
		get => InternalCalls.Entity_GetName_Native(ID).TakeOwnership();
		set { fixed (char* text = value) { var name = HostString.Borrow(text, value); InternalCalls.Entity_SetName_Native(ID, &name); } }
	}

	// "Untagged" until a tag is set.
	public unsafe string Tag
	{
		get => InternalCalls.Entity_GetTag_Native(ID).TakeOwnership();
		set { fixed (char* text = value) { var tag = HostString.Borrow(text, value); InternalCalls.Entity_SetTag_Native(ID, &tag); } }
	}

	public unsafe bool Exists => InternalCalls.Entity_Exists_Native(ID) != 0;

	// 0..31; other values are clamped.
	public unsafe int Layer
	{
		get => InternalCalls.Entity_GetLayer_Native(ID);
		set => InternalCalls.Entity_SetLayer_Native(ID, value);
	}

	public unsafe bool ActiveSelf => InternalCalls.Entity_GetActiveSelf_Native(ID) != 0;
	public unsafe bool ActiveInHierarchy => InternalCalls.Entity_GetActiveInHierarchy_Native(ID) != 0;
	public unsafe void SetActive(bool active) => InternalCalls.Entity_SetActive_Native(ID, active ? (byte)1 : (byte)0);
	public unsafe void DontDestroyOnLoad(bool keep = true) => InternalCalls.Entity_SetDontDestroyOnLoad_Native(ID, keep ? (byte)1 : (byte)0);

	// Null for a root entity; setting it keeps the world transform. A parent that is this entity or one
	// of its descendants is refused.
	public unsafe Entity Parent
	{
		get => FromID(InternalCalls.Entity_GetParent_Native(ID));
		set => InternalCalls.Entity_SetParent_Native(ID, value?.ID ?? 0);
	}

	public unsafe int ChildCount => InternalCalls.Entity_ChildCount_Native(ID);
	public unsafe Entity GetChild(int index) => FromID(InternalCalls.Entity_GetChild_Native(ID, index));

	public TransformComponent Transform => GetComponent<TransformComponent>();

	// The entity leaves the scene at the end of the current frame.
	public unsafe void Destroy() => InternalCalls.Entity_Destroy_Native(ID);

	public static unsafe Entity Create(string name = "")
	{
		fixed (char* text = name)
		{
			var host = HostString.Borrow(text, name);
			return FromID(InternalCalls.Entity_Create_Native(&host));
		}
	}

	public static unsafe Entity FindEntityByName(string name)
	{
		fixed (char* text = name)
		{
			var host = HostString.Borrow(text, name);
			return FromID(InternalCalls.Entity_FindEntityByName_Native(&host));
		}
	}

	// Every entity whose script of exactly this class exists.
	public static unsafe Entity[] FindEntitiesWithScript<T>() where T : Entity
	{
		int count;
		string className = typeof(T).FullName;
		fixed (char* text = className)
		{
			var host = HostString.Borrow(text, className);
			count = InternalCalls.Entity_FindEntitiesWithScript_Native(&host);
		}
		var found = new Entity[count];
		for (int i = 0; i < count; i++)
			found[i] = new Entity(InternalCalls.Entity_GetFoundEntity_Native(i));
		return found;
	}

	// A new entity "NewRuntimeEntity" that runs the script class T; null when T is not a script class.
	public static unsafe T SpawnAs<T>() where T : Entity
	{
		string className = typeof(T).FullName;
		fixed (char* text = className)
		{
			var host = HostString.Borrow(text, className);
			return ObjectFromHandle(InternalCalls.Entity_SpawnAs_Native(&host)) as T;
		}
	}

	// This entity's script of class T, or null.
	public unsafe T As<T>() where T : Entity
	{
		string className = typeof(T).FullName;
		fixed (char* text = className)
		{
			var host = HostString.Borrow(text, className);
			return ObjectFromHandle(InternalCalls.Entity_GetScriptInstance_Native(ID, &host)) as T;
		}
	}

	// Calls the method on every script of the entity that declares it.
	public void SendMessage(string method) => Send(method, 0, 0, 0.0f, null);
	public void SendMessage(string method, int value) => Send(method, 1, value, 0.0f, null);
	public void SendMessage(string method, float value) => Send(method, 2, 0, value, null);
	public void SendMessage(string method, string value) => Send(method, 3, 0, 0.0f, value);
	public void SendMessage(string method, bool value) => Send(method, 4, value ? 1 : 0, 0.0f, null);

	private unsafe void Send(string method, int kind, int i, float f, string s)
	{
		fixed (char* methodText = method)
		fixed (char* valueText = s)
		{
			var methodName = HostString.Borrow(methodText, method);
			var value = HostString.Borrow(valueText, s);
			InternalCalls.Entity_SendMessage_Native(ID, &methodName, kind, i, f, &value);
		}
	}

	public unsafe bool HasComponent<T>() where T : Component, new()
	{
		string typeName = typeof(T).FullName;
		fixed (char* text = typeName)
		{
			var host = HostString.Borrow(text, typeName);
			return InternalCalls.Entity_HasComponent_Native(ID, &host) != 0;
		}
	}

	public T GetComponent<T>() where T : Component, new() => HasComponent<T>() ? new T { Entity = this } : null;

	// An entity that has the component keeps it unchanged.
	public unsafe T AddComponent<T>() where T : Component, new()
	{
		string typeName = typeof(T).FullName;
		fixed (char* text = typeName)
		{
			var host = HostString.Borrow(text, typeName);
			InternalCalls.Entity_AddComponent_Native(ID, &host);
		}
		return new T { Entity = this };
	}

	private static Entity FromID(ulong id) => id == 0 ? null : new Entity(id);

	private static object ObjectFromHandle(IntPtr handle) => handle == IntPtr.Zero ? null : GCHandle.FromIntPtr(handle).Target;

	public Coroutine StartCoroutine(IEnumerator routine)
	{
		var coroutine = new Coroutine(routine);
		m_Coroutines.Add(coroutine);
		unsafe
		{
			if (m_HoldsCoroutines != null)
				*m_HoldsCoroutines = 1;
		}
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
		unsafe
		{
			if (m_HoldsCoroutines != null && m_Coroutines.Count == 0)
				*m_HoldsCoroutines = 0;
		}
	}

	// Null when the native instance goes.
	internal unsafe void __SetCoroutineFlag(IntPtr flag)
	{
		m_HoldsCoroutines = (byte*)flag;
		if (m_HoldsCoroutines != null)
			*m_HoldsCoroutines = m_Coroutines.Count > 0 ? (byte)1 : (byte)0;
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
