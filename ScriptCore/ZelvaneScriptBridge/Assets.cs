using System;

namespace ZelvaneEngine;

// A reference to an engine asset by its handle; 0 is none.
public abstract class AssetReference
{
	public ulong Handle { get; internal set; }
	public bool IsValid => Handle != 0;

	internal static AssetReference Make(Type type, ulong handle)
	{
		var reference = (AssetReference)Activator.CreateInstance(type, nonPublic: true);
		reference.Handle = handle;
		return reference;
	}

	public override bool Equals(object other) => other is AssetReference asset && asset.GetType() == GetType() && asset.Handle == Handle;
	public override int GetHashCode() => Handle.GetHashCode();
}

public sealed partial class Prefab : AssetReference { public Prefab() { } public Prefab(ulong handle) { Handle = handle; } }
public sealed class AudioClip : AssetReference { public AudioClip() { } public AudioClip(ulong handle) { Handle = handle; } }
public sealed class Texture : AssetReference { public Texture() { } public Texture(ulong handle) { Handle = handle; } }
public sealed class Material : AssetReference { public Material() { } public Material(ulong handle) { Handle = handle; } }
public sealed partial class MeshAsset : AssetReference { public MeshAsset() { } public MeshAsset(ulong handle) { Handle = handle; } }
public sealed class Font : AssetReference { public Font() { } public Font(ulong handle) { Handle = handle; } }
public sealed class RenderTexture : AssetReference { public RenderTexture() { } public RenderTexture(ulong handle) { Handle = handle; } }

// Shows a non-public field in the editor.
[AttributeUsage(AttributeTargets.Field)]
public sealed class ShowInEditorAttribute : Attribute { }

// Keeps a field out of the editor, also a public one and one marked ShowInEditor.
[AttributeUsage(AttributeTargets.Field)]
public sealed class HideInEditorAttribute : Attribute { }
