namespace ZelvaneEngine;

public sealed partial class Prefab
{
	// The new copy's root entity in the running scene; null when the prefab does not load.
	public unsafe Entity Instantiate()
	{
		ulong root = InternalCalls.Prefab_Instantiate_Native(Handle);
		return root == 0 ? null : new Entity(root);
	}
}

public sealed partial class MeshAsset
{
	// The mesh's node hierarchy as entities of the running scene; null when the handle is no mesh.
	public unsafe Entity Instantiate(string name = "Mesh")
	{
		fixed (char* text = name)
		{
			var host = HostString.Borrow(text, name);
			ulong root = InternalCalls.MeshAsset_Instantiate_Native(Handle, &host);
			return root == 0 ? null : new Entity(root);
		}
	}
}

// The active asset manager: loading and unloading assets by handle.
public static unsafe class AssetManager
{
	public static bool IsLoaded(ulong handle) => InternalCalls.AssetManager_IsLoaded_Native(handle) != 0;
	public static bool Load(ulong handle) => InternalCalls.AssetManager_Load_Native(handle) != 0;
	public static bool UnloadAsset(ulong handle) => InternalCalls.AssetManager_UnloadAsset_Native(handle) != 0;
	public static int UnloadUnreferenced() => InternalCalls.AssetManager_UnloadUnreferenced_Native();
	public static int LoadedCount => InternalCalls.AssetManager_LoadedCount_Native();
}

public static unsafe class Assets
{
	// The text of a file of the game; empty when there is none.
	public static string ReadTextFile(string path)
	{
		fixed (char* text = path)
		{
			var host = HostString.Borrow(text, path);
			return InternalCalls.Assets_ReadTextFile_Native(&host).TakeOwnership();
		}
	}
}

// Loads assets in the background; Progress runs from 0 to 1 over what was requested.
public static unsafe class AsyncAssetLoader
{
	public static void Request(ulong handle) => InternalCalls.AsyncAssetLoader_Request_Native(handle);
	public static void Reset() => InternalCalls.AsyncAssetLoader_Reset_Native();
	public static int Pending => InternalCalls.AsyncAssetLoader_Pending_Native();
	public static float Progress => InternalCalls.AsyncAssetLoader_Progress_Native();
}
