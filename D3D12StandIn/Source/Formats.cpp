/*
 * Turns DXGI formats into byte-level facts: the size of a texel, a clear value encoded as one
 * texel, and the layout of subresources in linear memory. FormatBytes underlies the rest, since
 * Footprints multiplies it into row sizes and EncodeColor uses it to zero formats that have no
 * encoder. The functions share no state, and the encoders write straight to the caller's pointer,
 * which must have room for a texel of the format.
 */
#include "Formats.h"

#include <glm/gtc/packing.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Zelvane::D3D12StandIn {

// Doubles as the test for a usable format: pipeline creation refuses render targets and input
// elements whose size is 0. A colour format added here also needs a case in EncodeColor, or it
// clears to zero bytes.
uint32_t FormatBytes(DXGI_FORMAT format)
{
	switch (format)
	{
	case DXGI_FORMAT_R32G32B32A32_TYPELESS:
	case DXGI_FORMAT_R32G32B32A32_FLOAT:
	case DXGI_FORMAT_R32G32B32A32_UINT:
	case DXGI_FORMAT_R32G32B32A32_SINT: return 16;
	case DXGI_FORMAT_R32G32B32_FLOAT:
	case DXGI_FORMAT_R32G32B32_UINT:
	case DXGI_FORMAT_R32G32B32_SINT: return 12;
	case DXGI_FORMAT_R16G16B16A16_TYPELESS:
	case DXGI_FORMAT_R16G16B16A16_FLOAT:
	case DXGI_FORMAT_R16G16B16A16_UNORM:
	case DXGI_FORMAT_R32G32_FLOAT:
	case DXGI_FORMAT_R32G32_UINT:
	case DXGI_FORMAT_R32G32_SINT:
	case DXGI_FORMAT_R32G8X24_TYPELESS:
	case DXGI_FORMAT_D32_FLOAT_S8X24_UINT:
	case DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS: return 8;
	case DXGI_FORMAT_R8G8B8A8_TYPELESS:
	case DXGI_FORMAT_R8G8B8A8_UNORM:
	case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
	case DXGI_FORMAT_R8G8B8A8_UINT:
	case DXGI_FORMAT_B8G8R8A8_UNORM:
	case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB:
	case DXGI_FORMAT_R10G10B10A2_UNORM:
	case DXGI_FORMAT_R11G11B10_FLOAT:
	case DXGI_FORMAT_R16G16_FLOAT:
	case DXGI_FORMAT_R16G16_UNORM:
	case DXGI_FORMAT_R32_TYPELESS:
	case DXGI_FORMAT_R32_FLOAT:
	case DXGI_FORMAT_R32_UINT:
	case DXGI_FORMAT_R32_SINT:
	case DXGI_FORMAT_D32_FLOAT:
	case DXGI_FORMAT_R24G8_TYPELESS:
	case DXGI_FORMAT_D24_UNORM_S8_UINT:
	case DXGI_FORMAT_R24_UNORM_X8_TYPELESS: return 4;
	case DXGI_FORMAT_R16_FLOAT:
	case DXGI_FORMAT_R16_UNORM:
	case DXGI_FORMAT_R16_UINT:
	case DXGI_FORMAT_R8G8_UNORM: return 2;
	case DXGI_FORMAT_R8_UNORM:
	case DXGI_FORMAT_R8_UINT: return 1;
	default: return 0;
	}
}

// Accepts only typed depth formats; the typeless ones and R32_FLOAT are refused although their
// texels have the same sizes.
bool IsDepthFormat(DXGI_FORMAT format)
{
	return format == DXGI_FORMAT_D32_FLOAT || format == DXGI_FORMAT_D24_UNORM_S8_UINT ||
		format == DXGI_FORMAT_D32_FLOAT_S8X24_UINT;
}

namespace {

uint8_t Unorm8(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
uint16_t Unorm16(float v) { return uint16_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 65535.0f)); }
// Linear near black and a power curve above it. An input of 0.5 gives about 0.735, which Unorm8
// stores as 188.
float ToSrgb(float v)
{
	v = std::clamp(v, 0.0f, 1.0f);
	return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}
// Copies with memcpy because texel need not be aligned for T. The index counts elements of T, not
// bytes.
template <typename T> void Put(uint8_t* texel, int index, T value) { std::memcpy(texel + index * sizeof(T), &value, sizeof(T)); }

} // namespace

void EncodeColor(DXGI_FORMAT format, const float c[4], uint8_t* texel)
{
	switch (format)
	{
	case DXGI_FORMAT_R32G32B32A32_FLOAT:
		for (int i = 0; i < 4; ++i) Put(texel, i, c[i]);
		break;
	case DXGI_FORMAT_R32G32B32A32_UINT:
		// The cast drops the fraction, so 2.9 is stored as 2; the value must fit the integer type.
		for (int i = 0; i < 4; ++i) Put(texel, i, uint32_t(c[i]));
		break;
	case DXGI_FORMAT_R32G32B32A32_SINT:
		for (int i = 0; i < 4; ++i) Put(texel, i, int32_t(c[i]));
		break;
	case DXGI_FORMAT_R16G16B16A16_FLOAT:
		for (int i = 0; i < 4; ++i) Put(texel, i, glm::packHalf1x16(c[i]));
		break;
	case DXGI_FORMAT_R16G16B16A16_UNORM:
		for (int i = 0; i < 4; ++i) Put(texel, i, Unorm16(c[i]));
		break;
	case DXGI_FORMAT_R32G32_FLOAT:
		for (int i = 0; i < 2; ++i) Put(texel, i, c[i]);
		break;
	case DXGI_FORMAT_R16G16_FLOAT:
		for (int i = 0; i < 2; ++i) Put(texel, i, glm::packHalf1x16(c[i]));
		break;
	case DXGI_FORMAT_R8G8B8A8_UNORM:
		for (int i = 0; i < 4; ++i) texel[i] = Unorm8(c[i]);
		break;
	case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
		// Alpha stays linear in sRGB formats; only the three colour channels go through the curve.
		for (int i = 0; i < 4; ++i) texel[i] = Unorm8(i < 3 ? ToSrgb(c[i]) : c[i]);
		break;
	case DXGI_FORMAT_B8G8R8A8_UNORM:
		// Blue comes first in memory, so opaque red is written as 0, 0, 255, 255.
		texel[0] = Unorm8(c[2]), texel[1] = Unorm8(c[1]), texel[2] = Unorm8(c[0]), texel[3] = Unorm8(c[3]);
		break;
	case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB:
		texel[0] = Unorm8(ToSrgb(c[2])), texel[1] = Unorm8(ToSrgb(c[1])), texel[2] = Unorm8(ToSrgb(c[0])), texel[3] = Unorm8(c[3]);
		break;
	case DXGI_FORMAT_R32_FLOAT: Put(texel, 0, c[0]); break;
	case DXGI_FORMAT_R32_UINT: Put(texel, 0, uint32_t(c[0])); break;
	case DXGI_FORMAT_R32_SINT: Put(texel, 0, int32_t(c[0])); break;
	case DXGI_FORMAT_R16_FLOAT: Put(texel, 0, glm::packHalf1x16(c[0])); break;
	case DXGI_FORMAT_R8_UNORM: texel[0] = Unorm8(c[0]); break;
	// Formats of known size without an encoder become zero bytes; for a size of 0 nothing is
	// written.
	default: std::memset(texel, 0, FormatBytes(format)); break;
	}
}

// Changes only the parts named in flags, so texel must already hold the current contents when just
// one of depth and stencil is cleared.
void EncodeDepth(DXGI_FORMAT format, D3D12_CLEAR_FLAGS flags, float depth, uint8_t stencil, uint8_t* texel)
{
	const bool clearDepth = flags & D3D12_CLEAR_FLAG_DEPTH;
	const bool clearStencil = flags & D3D12_CLEAR_FLAG_STENCIL;
	switch (format)
	{
	case DXGI_FORMAT_D32_FLOAT:
		if (clearDepth) Put(texel, 0, depth);
		break;
	// Depth fills the low 24 bits and stencil the top 8. Depth 0.5 becomes 0x800000, and with
	// stencil 1 the texel is 0x01800000. The double constant keeps the product exact before
	// rounding.
	case DXGI_FORMAT_D24_UNORM_S8_UINT:
	{
		uint32_t value;
		std::memcpy(&value, texel, 4);
		if (clearDepth)
			value = (value & 0xff000000u) | uint32_t(std::lround(std::clamp(depth, 0.0f, 1.0f) * 16777215.0));
		if (clearStencil)
			value = (value & 0x00ffffffu) | (uint32_t(stencil) << 24);
		std::memcpy(texel, &value, 4);
		break;
	}
	// Depth is stored as given, without a clamp. Stencil is the byte after the four depth bytes,
	// and the three unused bytes stay as they were.
	case DXGI_FORMAT_D32_FLOAT_S8X24_UINT:
		if (clearDepth) Put(texel, 0, depth);
		if (clearStencil) texel[4] = stencil;
		break;
	default: break;
	}
}

// The depth slices of a 3D texture belong to one subresource, so only real arrays multiply the
// count: 3 mips and 4 layers give 12, but 3 mips of a volume 4 deep give 3. MipLevels of 0 counts
// as one.
uint32_t SubresourceCount(const D3D12_RESOURCE_DESC& desc)
{
	if (desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER)
		return 1;
	const uint32_t arraySize = desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D ? 1 : desc.DepthOrArraySize;
	return uint32_t(std::max<uint16_t>(desc.MipLevels, 1)) * arraySize;
}

// Each output array may be null; otherwise it needs room for count entries. baseOffset is added to
// the layouts only, so the returned size excludes it, and placements are 512-byte aligned only if
// baseOffset is. A 100x4 RGBA8 texture has 400-byte rows and a pitch of 512, so its first mip ends
// at 3 * 512 + 400 = 1936. The 50x2 mip then starts at 2048 and ends at 2504.
uint64_t Footprints(const D3D12_RESOURCE_DESC& desc, uint32_t first, uint32_t count, uint64_t baseOffset,
	D3D12_PLACED_SUBRESOURCE_FOOTPRINT* layouts, uint32_t* rows, uint64_t* rowSizes)
{
	// A buffer is a single row and has one subresource, so first and count are ignored here.
	if (desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER)
	{
		if (layouts)
			layouts[0] = { baseOffset, { DXGI_FORMAT_UNKNOWN, UINT(desc.Width), 1, 1,
				UINT((desc.Width + D3D12_TEXTURE_DATA_PITCH_ALIGNMENT - 1) & ~uint64_t(D3D12_TEXTURE_DATA_PITCH_ALIGNMENT - 1)) } };
		if (rows) rows[0] = 1;
		if (rowSizes) rowSizes[0] = desc.Width;
		return desc.Width;
	}
	const uint32_t mips = std::max<uint16_t>(desc.MipLevels, 1);
	const uint32_t texel = FormatBytes(desc.Format);
	uint64_t offset = 0;
	for (uint32_t i = 0; i < count; ++i)
	{
		const uint32_t sub = first + i;
		// Subresources run through the mips of one layer before the next: with 3 mips, number 4 is
		// mip 1 of layer 1.
		const uint32_t mip = sub % mips;
		// Small mips stop at 1 instead of shifting to 0: mip 2 of an 8x2 texture is 2x1.
		const uint32_t width = std::max<uint32_t>(uint32_t(desc.Width >> mip), 1);
		const uint32_t height = std::max<uint32_t>(desc.Height >> mip, 1);
		const uint32_t depth = desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D ? std::max<uint32_t>(desc.DepthOrArraySize >> mip, 1) : 1;
		const uint64_t rowSize = uint64_t(width) * texel;
		const uint64_t pitch = (rowSize + D3D12_TEXTURE_DATA_PITCH_ALIGNMENT - 1) & ~uint64_t(D3D12_TEXTURE_DATA_PITCH_ALIGNMENT - 1);
		// Aligned at the start of each subresource rather than at the end, so the total carries no
		// padding after the last one.
		offset = (offset + D3D12_TEXTURE_DATA_PLACEMENT_ALIGNMENT - 1) & ~uint64_t(D3D12_TEXTURE_DATA_PLACEMENT_ALIGNMENT - 1);
		if (layouts)
			layouts[i] = { baseOffset + offset, { desc.Format, width, height, depth, UINT(pitch) } };
		if (rows) rows[i] = height;
		if (rowSizes) rowSizes[i] = rowSize;
		// The last row of the last slice needs only its own bytes, not a full pitch.
		offset += pitch * (uint64_t(height) * depth - 1) + rowSize;
	}
	return offset;
}

} // namespace Zelvane::D3D12StandIn
