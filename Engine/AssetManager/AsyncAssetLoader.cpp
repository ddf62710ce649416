/*
 * Runs asset loads on the worker pool or later on the main thread and counts how many are still
 * open. Request registers a handle under a new token, then queues a decode job for a texture or a
 * main-thread load for other kinds; both paths end in FinishRequest, which closes the entry if the
 * token still matches. The finished asset goes to the active manager, and a failed load closes its
 * request just the same. The pending map, its count and the next token change under one lock.
 */
#include "AssetManager/AsyncAssetLoader.h"

#include "Asset/AssetContext.h"
#include "Asset/AssetManagerBase.h"
#include "Asset/AssetMetadata.h"
#include "Asset/AssetSerializer.h"
#include "Core/ThreadPool.h"
#include "Renderer/RendererAPI.h"
#include "Renderer/RendererCapabilities.h"
#include "Renderer/Texture.h"
#include "Files/ImageLoad.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace Zelvane {

namespace {
	std::mutex s_Lock;
	// Handle -> token of its request still pending.
	std::unordered_map<AssetHandle, uint64_t> s_Pending;
	std::atomic<uint32_t> s_PendingCount = 0;
	std::atomic<uint32_t> s_RequestedCount = 0;
	uint64_t s_NextToken = 1; // under s_Lock
}

void AsyncAssetLoader::Request(UUID handle)
{
	const uint64_t token = TryBeginRequest(handle);
	if (!token)
		return;

	Ref<AssetManagerBase> manager = AssetContext::Get().ActiveManager();
	const AssetType type = manager ? manager->GetAssetType(handle) : AssetType::None;
	s_RequestedCount++;

	if (type == AssetType::Texture)
	{
		// The path and the renderer's capability are settled here on the calling thread, so the
		// worker gets plain values and doesn't ask the manager for them.
		AssetMetadata record;
		record.FilePath = manager->GetAssetFilePath(handle);
		const std::string path = ResolveAssetPath(record).string();
		const bool createOnWorker = GetRendererCapabilities().CreatesTexturesOnWorkers;
		ThreadPool::Submit([handle, token, path, createOnWorker] { DecodeTextureJob(handle, token, path, createOnWorker); });
		return;
	}
	AssetContext::Get().ScheduleOnMainThread([handle, token] { LoadOnMainThread(handle, token); });
}

void AsyncAssetLoader::RequestAll(const std::vector<AssetHandle>& handles)
{
	for (AssetHandle handle : handles)
		Request(handle);
}

uint32_t AsyncAssetLoader::GetPendingCount()
{
	return s_PendingCount.load();
}

float AsyncAssetLoader::GetProgress()
{
	const uint32_t requested = s_RequestedCount.load();
	if (requested == 0)
		return 1.0f;
	const uint32_t pending = s_PendingCount.load();
	// With 4 requests and 1 pending this gives 0.75. Finished requests stay in the total until
	// Reset, so later ones lower the value again.
	return static_cast<float>(requested - pending) / static_cast<float>(requested);
}

void AsyncAssetLoader::Reset()
{
	std::scoped_lock lock(s_Lock);
	// The token counter is left running, so work queued before this can't match a request made
	// after it.
	s_RequestedCount = 0;
	s_PendingCount = 0;
	s_Pending.clear();
}

uint64_t AsyncAssetLoader::TryBeginRequest(AssetHandle handle)
{
	Ref<AssetManagerBase> manager = AssetContext::Get().ActiveManager();
	if (!manager || !manager->IsValidAssetHandle(handle) || manager->IsMemoryAsset(handle) || manager->IsAssetLoaded(handle))
		return 0;

	std::scoped_lock lock(s_Lock);
	// A handle already pending keeps its entry and token, and the duplicate is refused without
	// using up a token.
	auto [entry, inserted] = s_Pending.try_emplace(handle, s_NextToken);
	if (!inserted)
		return 0;
	s_NextToken++;
	// Counted under the lock, so that a Reset or a finish never sees the set and count apart.
	s_PendingCount++;
	return entry->second;
}

void AsyncAssetLoader::FinishRequest(AssetHandle handle, uint64_t token)
{
	std::scoped_lock lock(s_Lock);
	auto entry = s_Pending.find(handle);
	// A request dropped by Reset, or replaced by a newer one, counts for nothing.
	if (entry == s_Pending.end() || entry->second != token)
		return;
	s_Pending.erase(entry);
	s_PendingCount--;
}

void AsyncAssetLoader::DecodeTextureJob(AssetHandle handle, uint64_t token, const std::string& path, bool createOnWorker)
{
	uint32_t width = 0, height = 0, bitsPerPixel = 0;
	const Pixels pixels(ImageLoad::LoadImage(path, &width, &height, &bitsPerPixel, false));

	if (!createOnWorker)
	{
		// The lambda shares ownership of the pixel buffer, which keeps it alive for the main
		// thread without copying the bytes.
		AssetContext::Get().ScheduleOnMainThread([handle, token, pixels, width, height] {
			CreateTextureOnMainThread(handle, token, pixels, width, height);
		});
		return;
	}
	if (Ref<AssetManagerBase> manager = CreateAndStoreTexture(handle, pixels, width, height))
	{
		// The manager may have been replaced meanwhile, leaving this the last reference; its
		// destructor writes its registry and changes the main thread's listener list.
		AssetContext::Get().ScheduleOnMainThread([manager = std::move(manager)] {});
	}
	// Comes last, so that the request stays pending until the texture is stored; it also runs when
	// decoding failed, or the count would stay up.
	FinishRequest(handle, token);
}

void AsyncAssetLoader::CreateTextureOnMainThread(AssetHandle handle, uint64_t token, const Pixels& pixels, uint32_t width, uint32_t height)
{
	CreateAndStoreTexture(handle, pixels, width, height);
	FinishRequest(handle, token);
}

void AsyncAssetLoader::LoadOnMainThread(AssetHandle handle, uint64_t token)
{
	if (Ref<AssetManagerBase> manager = AssetContext::Get().ActiveManager())
		manager->GetAsset(handle);
	FinishRequest(handle, token);
}

Ref<AssetManagerBase> AsyncAssetLoader::CreateAndStoreTexture(AssetHandle handle, const Pixels& pixels, uint32_t width, uint32_t height)
{
	if (!pixels || width == 0 || height == 0)
		return nullptr;

	TextureSpecification specification;
	specification.Format = TextureFormat::RGBA8;
	specification.Filter = static_cast<uint32_t>(GlobalTextureFilter);
	specification.Wrap = TextureWrap::Repeat;
	// Without mips, unlike the texture reader's.
	const TextureOptions options{ .Reserved = false, .KeepRows = true, .GenerateMips = false };
	Ref<Texture2D> texture = Texture2D::Create(width, height, specification, options);
	// No renderer API: nothing to upload into.
	if (!texture)
		return nullptr;
	// RGBA8 takes 4 bytes a pixel: 256 by 256 gives 262144 bytes.
	texture->SetData(pixels.get(), width * height * 4);
	texture->Handle = handle;

	// Asked for after decoding, since the manager active at Request time may be gone; with none
	// active the texture is released on return.
	Ref<AssetManagerBase> manager = AssetContext::Get().ActiveManager();
	if (manager)
		manager->AddLoadedAsset(handle, texture);
	return manager;
}

}
