#pragma once

#include "D3D12StandIn/D3D12.h"

#include <cstdint>

namespace Zelvane::D3D12StandIn {

// Bytes of one texel; 0 for formats the stand-in does not store.
uint32_t FormatBytes(DXGI_FORMAT format);
bool IsDepthFormat(DXGI_FORMAT format);
// Writes a clear colour (or depth and stencil) as one texel of the view's format.
void EncodeColor(DXGI_FORMAT format, const float color[4], uint8_t* texel);
void EncodeDepth(DXGI_FORMAT format, D3D12_CLEAR_FLAGS flags, float depth, uint8_t stencil, uint8_t* texel);

// The copyable layout of subresources: rows padded to 256 bytes, subresources placed at
// 512-byte boundaries. Returns the total size.
uint64_t Footprints(const D3D12_RESOURCE_DESC& desc, uint32_t first, uint32_t count, uint64_t baseOffset,
	D3D12_PLACED_SUBRESOURCE_FOOTPRINT* layouts, uint32_t* rows, uint64_t* rowSizes);
uint32_t SubresourceCount(const D3D12_RESOURCE_DESC& desc);

} // namespace Zelvane::D3D12StandIn
