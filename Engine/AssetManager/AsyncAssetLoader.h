#pragma once

#include "Asset/Asset.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zelvane {

class AssetManagerBase;

// Loads assets ahead of their use. Textures are decoded on the worker pool (and, except on
// OpenGL, created there too); every other kind is loaded on the main thread. Called on the
// main thread.
class AsyncAssetLoader
{
public:
	static void Request(UUID handle);
	static void RequestAll(const std::vector<AssetHandle>& handles);
	// Requests not finished yet; 0 means idle.
	static uint32_t GetPendingCount();
	// 1.0 when nothing was requested since the last Reset.
	static float GetProgress();
	// Forgets every request; work already queued still runs but counts for nothing.
	static void Reset();

private:
	using Pixels = std::shared_ptr<uint8_t[]>;

	// Each accepted request has its own token, so that work begun before a Reset never
	// finishes a newer request of the same handle. 0 when the request is refused.
	static uint64_t TryBeginRequest(AssetHandle handle);
	static void FinishRequest(AssetHandle handle, uint64_t token);

	static void DecodeTextureJob(AssetHandle handle, uint64_t token, const std::string& path, bool createOnWorker);
	static void CreateTextureOnMainThread(AssetHandle handle, uint64_t token, const Pixels& pixels, uint32_t width, uint32_t height);
	static void LoadOnMainThread(AssetHandle handle, uint64_t token);
	// Hands the texture to the active manager and returns that manager (null when none took it).
	static Ref<AssetManagerBase> CreateAndStoreTexture(AssetHandle handle, const Pixels& pixels, uint32_t width, uint32_t height);
};

}
