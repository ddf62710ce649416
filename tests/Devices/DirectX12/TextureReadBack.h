/*
 * Copies one subresource of a texture into CPU-readable memory and returns its bytes without row
 * padding, so tests can compare them with plain arrays. The 2D helper takes the pixel size from
 * the texture and assumes the shader-resource state, then hands over to the general one. The
 * buffer is mapped straight after ImmediateSubmit, so the GPU copy has to be finished when that
 * call returns.
 */
#pragma once

#include "Devices/DirectX12/D3D12Context.h"
#include "Devices/DirectX12/D3D12Texture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace Zelvane::Testing {

// One subresource's texels (bytesPerTexel each), rows packed, top row first, read back through a
// one-shot copy into a read-back buffer; the resource is in state before and after.
inline std::vector<uint8_t> ReadBackResource(D3D12Context& context, ID3D12Resource* resource, D3D12_RESOURCE_STATES state, uint32_t bytesPerTexel,
	uint32_t subresource = 0)
{
	const D3D12_RESOURCE_DESC desc = resource->GetDesc();
	D3D12_PLACED_SUBRESOURCE_FOOTPRINT footprint{};
	UINT rows = 0;
	UINT64 total = 0;
	// Direct3D 12 aligns each row of a buffer copy to 256 bytes: a row of 65 eight-byte texels
	// holds 520 bytes but takes up 768. total includes this padding and sizes the buffer.
	context.GetDevice()->GetCopyableFootprints(&desc, subresource, 1, 0, &footprint, &rows, nullptr, &total);
	D3D12MA::Allocation* allocation = nullptr;
	const D3D12_RESOURCE_DESC bufferDesc{ D3D12_RESOURCE_DIMENSION_BUFFER, 0, total, 1, 1, 1, DXGI_FORMAT_UNKNOWN, { 1, 0 }, D3D12_TEXTURE_LAYOUT_ROW_MAJOR };
	// A resource on a read-back heap has to stay in COPY_DEST, so only the texture gets barriers
	// below.
	auto readback = context.CreateResource(D3D12_HEAP_TYPE_READBACK, bufferDesc, D3D12_RESOURCE_STATE_COPY_DEST, nullptr, &allocation);
	EXPECT_TRUE(context.ImmediateSubmit([&](ID3D12GraphicsCommandList* list) {
		D3D12_RESOURCE_BARRIER barrier{ D3D12_RESOURCE_BARRIER_TYPE_TRANSITION };
		// The barrier names all subresources, so every one of them must be in state, not just the
		// one copied.
		barrier.Transition = { resource, D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES, state, D3D12_RESOURCE_STATE_COPY_SOURCE };
		list->ResourceBarrier(1, &barrier);
		D3D12_TEXTURE_COPY_LOCATION to{ readback.Get(), D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT };
		to.PlacedFootprint = footprint;
		D3D12_TEXTURE_COPY_LOCATION from{ resource, D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX };
		from.SubresourceIndex = subresource;
		list->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
		std::swap(barrier.Transition.StateBefore, barrier.Transition.StateAfter);
		list->ResourceBarrier(1, &barrier);
	}));
	void* mapped = nullptr;
	EXPECT_EQ(readback->Map(0, nullptr, &mapped), S_OK);
	// The footprint's width is that of the chosen mip, so this is the used part of a row; the step
	// between rows is RowPitch.
	const size_t rowBytes = size_t(footprint.Footprint.Width) * bytesPerTexel;
	std::vector<uint8_t> pixels;
	for (UINT row = 0; row < rows; ++row)
	{
		const uint8_t* start = static_cast<uint8_t*>(mapped) + footprint.Offset + size_t(row) * footprint.Footprint.RowPitch;
		pixels.insert(pixels.end(), start, start + rowBytes);
	}
	readback->Unmap(0, nullptr);
	// The resource is let go before the allocation whose memory it occupies.
	readback.Reset();
	allocation->Release();
	return pixels;
}

// A 2D texture's pixels, rows packed.
inline std::vector<uint8_t> ReadBackTexture(D3D12Context& context, const Ref<Texture2D>& texture)
{
	// A view of a framebuffer attachment cannot be passed: its GetResource is null, and the
	// description is read from that pointer at once.
	const auto& ours = *texture.As<D3D12Texture2D>();
	return ReadBackResource(context, ours.GetResource(), D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, ours.BytesPerPixel());
}

}
