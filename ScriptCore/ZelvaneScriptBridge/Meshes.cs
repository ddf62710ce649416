namespace ZelvaneEngine;

public sealed unsafe class MeshComponent : Component
{
	// Setting a handle of no mesh keeps it and draws nothing.
	public MeshAsset Mesh
	{
		get
		{
			ulong handle = InternalCalls.MeshComponent_GetMesh_Native(Entity.ID);
			return handle == 0 ? null : new MeshAsset(handle);
		}
		set => InternalCalls.MeshComponent_SetMesh_Native(Entity.ID, value?.Handle ?? 0);
	}

	// Below 0 every submesh is drawn.
	public int SubmeshIndex
	{
		get => InternalCalls.MeshComponent_GetSubmeshIndex_Native(Entity.ID);
		set => InternalCalls.MeshComponent_SetSubmeshIndex_Native(Entity.ID, value);
	}
}

// Meshes built from script data. Normals, texture coordinates and tangents are null, empty or one
// per position; without indices the positions are taken in order.
public static unsafe class Mesh
{
	// Null when the data is invalid (the console says why).
	public static MeshAsset Create(Vector3[] positions, Vector3[] normals = null, Vector2[] uvs = null, Vector3[] tangents = null,
		uint[] indices = null, bool generateLightmapUVs = false)
	{
		ulong handle;
		fixed (Vector3* p = positions) fixed (Vector3* n = normals) fixed (Vector2* t = uvs) fixed (Vector3* g = tangents) fixed (uint* i = indices)
		{
			HostArray pa = HostArray.Borrow(p, positions?.Length ?? 0), na = HostArray.Borrow(n, normals?.Length ?? 0),
				ta = HostArray.Borrow(t, uvs?.Length ?? 0), ga = HostArray.Borrow(g, tangents?.Length ?? 0), ia = HostArray.Borrow(i, indices?.Length ?? 0);
			handle = InternalCalls.Mesh_Create_Native(&pa, &na, &ta, &ga, &ia, generateLightmapUVs ? (byte)1 : (byte)0);
		}
		return handle == 0 ? null : new MeshAsset(handle);
	}

	// False, and the mesh unchanged, when the data is invalid or the asset is no mesh.
	public static bool Update(MeshAsset mesh, Vector3[] positions, Vector3[] normals = null, Vector2[] uvs = null, Vector3[] tangents = null,
		uint[] indices = null, bool generateLightmapUVs = false)
	{
		fixed (Vector3* p = positions) fixed (Vector3* n = normals) fixed (Vector2* t = uvs) fixed (Vector3* g = tangents) fixed (uint* i = indices)
		{
			HostArray pa = HostArray.Borrow(p, positions?.Length ?? 0), na = HostArray.Borrow(n, normals?.Length ?? 0),
				ta = HostArray.Borrow(t, uvs?.Length ?? 0), ga = HostArray.Borrow(g, tangents?.Length ?? 0), ia = HostArray.Borrow(i, indices?.Length ?? 0);
			return InternalCalls.Mesh_Update_Native(mesh?.Handle ?? 0, &pa, &na, &ta, &ga, &ia, generateLightmapUVs ? (byte)1 : (byte)0) != 0;
		}
	}

	// Only meshes made by Create; their handles resolve to nothing afterwards.
	public static bool Destroy(MeshAsset mesh) => InternalCalls.Mesh_Destroy_Native(mesh?.Handle ?? 0) != 0;
}
