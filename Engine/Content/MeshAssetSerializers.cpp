/*
 * Loads mesh and clip assets through binary caches named after the asset handle. In a packed game
 * the bytes come from the pack alone, and a missing entry fails the load. In a project the cache's
 * time stamp is compared with the source's: on a match the cache is read, otherwise the importer
 * held in s_Importer runs, and its result is handed out and written to a new cache with the
 * source's time. The importer must therefore be set before the first load that needs a rebuild.
 */
#include "Content/MeshAssetSerializers.h"

#include "Asset/AssetContext.h"
#include "Content/MeshCache.h"
#include "Core/Log.h"
#include "Files/VFS.h"

#include <chrono>
#include <memory>
#include <string>

namespace Zelvane {

namespace {
	namespace fs = std::filesystem;

	ModelImporter s_Importer;

	// A time that can't be read counts as the smallest possible one.
	fs::file_time_type ModifiedTime(const fs::path& path)
	{
		// The error_code overloads report failure as a value, so an unreadable file does not throw
		// out of a load.
		std::error_code error;
		const fs::file_time_type time = fs::last_write_time(path, error);
		return error ? fs::file_time_type::min() : time;
	}

	bool Exists(const fs::path& path)
	{
		std::error_code error;
		return fs::exists(path, error);
	}

	// The mesh's source time: the newer of the model's and its settings file's.
	fs::file_time_type MeshSourceTime(const fs::path& source)
	{
		const fs::path settings = GetImportSettingsPath(source);
		const fs::file_time_type time = ModifiedTime(source);
		return Exists(settings) ? std::max(time, ModifiedTime(settings)) : time;
	}

	// Writes the cache beside its siblings and stamps it with the source's time, so that the
	// equality test holds until the source changes in either direction.
	template<typename Write>
	void WriteCache(const fs::path& cache, fs::file_time_type sourceTime, Write&& write)
	{
		// Failures are not reported: the caller already holds the imported asset, and a cache that
		// is missing or stamped differently leads to another import at the next load.
		std::error_code error;
		fs::create_directories(cache.parent_path(), error);
		if (write(cache.string()))
			fs::last_write_time(cache, sourceTime, error);
	}

	// The pack entry's bytes; null when the entry is missing or empty.
	std::unique_ptr<uint8_t[]> ReadPacked(const std::string& path, uint64_t& size)
	{
		// Ownership is taken at once, so the array is freed even when the size is zero and null is
		// returned.
		std::unique_ptr<uint8_t[]> bytes(VFS::Get().ReadBytes(path, size));
		return size ? std::move(bytes) : nullptr;
	}
}

void SetModelImporter(ModelImporter importer)
{
	s_Importer = std::move(importer);
}

fs::path MeshCachePath(AssetHandle handle)
{
	// Handle 42 gives Cache/Mesh/42.zvmesh. The path is relative: Load puts the project directory
	// before it, while pack mode uses it as it stands.
	return fs::path("Cache") / "Mesh" / (std::to_string(uint64_t(handle)) + ".zvmesh");
}

fs::path AnimationCachePath(AssetHandle handle)
{
	return fs::path("Cache") / "Animation" / (std::to_string(uint64_t(handle)) + ".zvanim");
}

fs::path GetImportSettingsPath(const fs::path& source)
{
	// Appended rather than swapped for the extension: rock.fbx gives rock.fbx.import, so a
	// rock.obj beside it has settings of its own.
	return fs::path(source.string() + ".import");
}

bool MeshAssetSerializer::Load(const AssetMetadata& metadata, Ref<Asset>& asset) const
{
	if (AssetContext::Get().PackMode)
	{
		// generic_string gives forward slashes on every platform, so the pack is asked for the
		// same name everywhere.
		const std::string path = MeshCachePath(metadata.Handle).generic_string();
		uint64_t size = 0;
		const std::unique_ptr<uint8_t[]> bytes = ReadPacked(path, size);
		if (!bytes)
		{
			ZV_CORE_WARN("Packed mesh '{0}' not found in the game package.", path);
			return false;
		}
		Ref<MeshSource> source = ReadMeshCache(bytes.get(), size_t(size), path);
		if (!source)
			return false;
		Ref<Mesh> mesh = CreateMesh(source);
		mesh->Handle = metadata.Handle;
		asset = mesh;
		return true;
	}

	const fs::path source = ResolveAssetPath(metadata);
	const fs::path cache = AssetContext::Get().ProjectDirectory() / MeshCachePath(metadata.Handle);
	const bool sourceExists = Exists(source);
	const bool cacheExists = Exists(cache);
	// A cache without its model is always used.
	const bool fresh = cacheExists && (!sourceExists || ModifiedTime(cache) == MeshSourceTime(source));

	const auto start = std::chrono::steady_clock::now();
	// A matching cache that can't be read leaves this null and falls through to the import below,
	// which writes a new one.
	Ref<MeshSource> meshSource = fresh ? LoadMeshCacheFile(cache.string()) : nullptr;
	const bool fromCache = bool(meshSource);
	if (!meshSource)
	{
		if (!sourceExists || !s_Importer.ImportMesh)
		{
			ZV_CORE_WARN("Mesh source '{0}' is missing and no usable cache exists.", source.string());
			return false;
		}
		meshSource = s_Importer.ImportMesh(source);
		if (!meshSource)
			return false;
		WriteCache(cache, MeshSourceTime(source), [&](const std::string& path) { return meshSource->WriteCache(path); });
	}

	Ref<Mesh> mesh = CreateMesh(meshSource);
	mesh->Handle = metadata.Handle;
	asset = mesh;

	const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
	// The cast drops fractions, so 99.9 ms counts as 99 and stays quiet; from 100 ms on the load
	// is traced.
	if (elapsed > 99)
		ZV_CORE_TRACE("[Asset] Mesh '{}' took {} ms to load ({}).", metadata.FilePath.string(), elapsed, fromCache ? "cache" : "imported from source");
	return true;
}

bool AnimationAssetSerializer::Load(const AssetMetadata& metadata, Ref<Asset>& asset) const
{
	Ref<Animation> clip;
	if (AssetContext::Get().PackMode)
	{
		const std::string path = AnimationCachePath(metadata.Handle).generic_string();
		uint64_t size = 0;
		const std::unique_ptr<uint8_t[]> bytes = ReadPacked(path, size);
		if (!bytes)
		{
			ZV_CORE_WARN("Packed animation '{0}' not found in the game package.", path);
			return false;
		}
		clip = ReadAnimation(bytes.get(), size_t(size));
	}
	else
	{
		const fs::path source = ResolveAssetPath(metadata);
		const fs::path cache = AssetContext::Get().ProjectDirectory() / AnimationCachePath(metadata.Handle);
		const bool sourceExists = Exists(source);
		const bool cacheExists = Exists(cache);
		const bool fresh = cacheExists && (!sourceExists || ModifiedTime(cache) == ModifiedTime(source));
		if (!fresh)
		{
			if (!sourceExists || !s_Importer.ImportFirstAnimationClip)
			{
				ZV_CORE_WARN("Animation source '{0}' is missing and no cache exists.", source.string());
				return false;
			}
			clip = s_Importer.ImportFirstAnimationClip(source);
			if (!clip)
				return false;
			WriteCache(cache, ModifiedTime(source), [&](const std::string& path) { return clip->SaveToFile(path); });
		}
		else
		{
			// Unlike a mesh, an unreadable clip cache that is up to date is not imported again.
			clip = LoadAnimationFile(cache.string());
		}
	}
	// Null here means the packed bytes or the cache file held no readable clip; asset is left
	// untouched.
	if (!clip)
		return false;
	clip->Handle = metadata.Handle;
	asset = clip;
	return true;
}

}
