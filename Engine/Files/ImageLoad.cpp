#include "Files/ImageLoad.h"
#include "Core/Log.h"
#include "OS/HeapTuning.h"
#include "Files/VFS.h"
#include "Utils/BinaryReader.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>

namespace Zelvane {

namespace {
	// FreeImage builds its plugin table once, at start-up; after that decoders only read it and
	// keep their state per bitmap, so files are read and decoded on many threads at once.
	void EnsureFreeImage()
	{
		static std::once_flag once;
		std::call_once(once, [] {
			HeapTuning::KeepLargeBlocksInHeap();
			FreeImage_Initialise(FALSE);
		});
	}

	// The widest 2D texture the back ends make.
	constexpr uint64_t MaxImageSide = 16384;
	// No format packs more pixels into a byte than a deflate stream of a 1-bit picture (about
	// 1032 bytes out of one, 8 pixels a byte); pictures of up to 4096 x 4096 pass at any size.
	constexpr uint64_t MaxPixelsPerFileByte = 8192;
	constexpr uint64_t PixelsOfAnySize = 4096 * 4096;

	// Whether the header's size is one the file can hold and a texture can take. A few damaged
	// header bytes can claim a picture of gigabytes, which some of FreeImage's readers allocate and
	// return, filled from the missing data. A header that cannot be read alone passes.
	bool SizeFits(FREE_IMAGE_FORMAT format, FIMEMORY* stream, uint64_t fileSize)
	{
		if (!FreeImage_FIFSupportsNoPixels(format))
			return true;
		FIBITMAP* header = FreeImage_LoadFromMemory(format, stream, FIF_LOAD_NOPIXELS);
		FreeImage_SeekMemory(stream, 0, SEEK_SET);
		if (!header)
			return true; // the full decode reports it
		const uint64_t width = FreeImage_GetWidth(header), height = FreeImage_GetHeight(header);
		FreeImage_Unload(header);
		return width <= MaxImageSide && height <= MaxImageSide
			&& width * height <= std::max(PixelsOfAnySize, MaxPixelsPerFileByte * fileSize);
	}

	// FreeImage's icon reader trusts the directory and each image's bitmap header: an image at
	// offset 0 or of 45 bits a pixel writes past its buffers. Each image must lie inside the file
	// after the directory and be a PNG or a bitmap of a depth icons have, whose colour rows fit the
	// bytes the directory gives it (some writers leave the mask out).
	bool IconIsSound(const uint8_t* bytes, uint64_t size)
	{
		BinaryReader directory(bytes, size);
		uint16_t reserved = 0, type = 0, count = 0;
		if (!directory.Read(reserved) || !directory.Read(type) || !directory.Read(count) || count == 0)
			return false;
		const uint64_t imagesStart = 6 + uint64_t(count) * 16;
		for (uint16_t i = 0; i < count; i++)
		{
			// Width, height, colour count, reserved, planes and depth: FreeImage reads the image's own.
			uint8_t skipped[8];
			uint32_t length = 0, offset = 0;
			if (!directory.ReadBytes(skipped, sizeof(skipped)) || !directory.Read(length) || !directory.Read(offset))
				return false;
			if (offset < imagesStart || offset > size || length > size - offset)
				return false;
			static constexpr uint8_t PngSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
			if (BinaryReader(bytes + offset, length).Match(PngSignature, sizeof(PngSignature)))
				continue;
			BinaryReader image(bytes + offset, length);
			uint32_t headerSize = 0;
			int32_t width = 0, height = 0;
			uint16_t planes = 0, bits = 0;
			if (!image.Read(headerSize) || !image.Read(width) || !image.Read(height) || !image.Read(planes)
				|| !image.Read(bits) || headerSize < 40 || headerSize > length)
				return false;
			if (width <= 0 || height <= 0)
				return false;
			if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
				return false;
			// The height counts the colour rows and the mask's.
			const uint64_t colourRow = (uint64_t(width) * bits + 31) / 32 * 4;
			if (headerSize + uint64_t(height) / 2 * colourRow > length)
				return false;
		}
		return true;
	}

	// Reads the file through the VFS and decodes it; null when missing or undecodable.
	FIBITMAP* Decode(const char* path, bool& found)
	{
		uint64_t size = 0;
		uint8_t* bytes = VFS::Get().ReadBytes(path, size);
		found = bytes != nullptr;
		if (!bytes)
			return nullptr;

		FIBITMAP* bitmap = nullptr;
		if (size <= std::numeric_limits<DWORD>::max())
		{
			FIMEMORY* stream = FreeImage_OpenMemory(bytes, static_cast<DWORD>(size));
			FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(stream, 0);
			if (format == FIF_UNKNOWN)
				format = FreeImage_GetFIFFromFilename(path);
			// The fast inverse DCT leaves visible blocks and colours off by tens of levels.
			if (format != FIF_UNKNOWN && FreeImage_FIFSupportsReading(format)
				&& (format != FIF_ICO || IconIsSound(bytes, size)) && SizeFits(format, stream, size))
				bitmap = FreeImage_LoadFromMemory(format, stream, format == FIF_JPEG ? JPEG_ACCURATE : 0);
			FreeImage_CloseMemory(stream);
		}
		delete[] bytes;
		return bitmap;
	}

	// A 32-bit bitmap whose bytes are blue, green, red, alpha.
	bool IsBGRA(FIBITMAP* bitmap)
	{
		return FreeImage_GetRedMask(bitmap) == 0x00FF0000;
	}

	// Converts to 32-bit RGBA in place of the given bitmap; null (bitmap freed) on failure.
	FIBITMAP* ConvertTo32Bit(FIBITMAP* bitmap, const char* path)
	{
		// 16-bit colour goes straight to 32 bits, which keeps each channel's high byte; the
		// standard-type conversion refuses it.
		const FREE_IMAGE_TYPE type = FreeImage_GetImageType(bitmap);
		if (type != FIT_BITMAP && type != FIT_RGB16 && type != FIT_RGBA16)
		{
			FIBITMAP* standard = FreeImage_ConvertToStandardType(bitmap, TRUE);
			FreeImage_Unload(bitmap);
			if (!standard)
			{
				ZV_CORE_ERROR("Could not convert image to a standard type '{0}'", path);
				return nullptr;
			}
			bitmap = standard;
		}
		if (FreeImage_GetBPP(bitmap) != 32)
		{
			FIBITMAP* converted = FreeImage_ConvertTo32Bits(bitmap);
			FreeImage_Unload(bitmap);
			if (!converted)
			{
				ZV_CORE_ERROR("Could not convert image to 32-bit '{0}'", path);
				return nullptr;
			}
			bitmap = converted;
		}
		return bitmap;
	}

	// FreeImage's float conversion clamps to [0, 1], which would flatten an HDR environment,
	// so RGB floats are widened here; other types go through FreeImage.
	float* CopyRGBAF(FIBITMAP* bitmap, uint32_t width, uint32_t height)
	{
		const FREE_IMAGE_TYPE type = FreeImage_GetImageType(bitmap);
		const uint32_t channels = type == FIT_RGBF ? 3 : 4;
		auto* pixels = new float[static_cast<size_t>(width) * height * 4];
		for (uint32_t row = 0; row < height; row++)
		{
			const auto* source = reinterpret_cast<const float*>(FreeImage_GetScanLine(bitmap, static_cast<int>(row)));
			float* target = pixels + static_cast<size_t>(row) * width * 4;
			for (uint32_t x = 0; x < width; x++)
			{
				target[x * 4 + 0] = source[x * channels + 0];
				target[x * 4 + 1] = source[x * channels + 1];
				target[x * 4 + 2] = source[x * channels + 2];
				target[x * 4 + 3] = channels == 4 ? source[x * channels + 3] : 1.0f;
			}
		}
		return pixels;
	}
}

uint8_t* ImageLoad::LoadImage(const char* path, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel, bool flip)
{
	EnsureFreeImage();
	bool found = false;
	FIBITMAP* bitmap = Decode(path, found);
	if (!found)
		return nullptr;
	if (!bitmap)
	{
		ZV_CORE_ERROR("Could not decode image '{0}'", path);
		return nullptr;
	}
	bitmap = ConvertTo32Bit(bitmap, path);
	if (!bitmap)
		return nullptr;
	if (flip)
		FreeImage_FlipVertical(bitmap);

	const uint32_t w = FreeImage_GetWidth(bitmap);
	const uint32_t h = FreeImage_GetHeight(bitmap);
	const uint32_t pitch = FreeImage_GetPitch(bitmap);
	const bool swap = IsBGRA(bitmap);
	const uint8_t* bits = FreeImage_GetBits(bitmap);
	if (width) *width = w;
	if (height) *height = h;
	if (bitsPerPixel) *bitsPerPixel = 32;

	auto* pixels = new uint8_t[static_cast<size_t>(w) * h * 4];
	for (uint32_t row = 0; row < h; row++)
	{
		const uint8_t* source = bits + static_cast<size_t>(row) * pitch;
		uint8_t* target = pixels + static_cast<size_t>(row) * w * 4;
		if (!swap)
		{
			std::memcpy(target, source, static_cast<size_t>(w) * 4);
			continue;
		}
		for (uint32_t x = 0; x < w; x++)
		{
			target[x * 4 + 0] = source[x * 4 + 2];
			target[x * 4 + 1] = source[x * 4 + 1];
			target[x * 4 + 2] = source[x * 4 + 0];
			target[x * 4 + 3] = source[x * 4 + 3];
		}
	}

	FreeImage_Unload(bitmap);
	return pixels;
}

uint8_t* ImageLoad::LoadImage(const std::string& path, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel, bool flip)
{
	return LoadImage(path.c_str(), width, height, bitsPerPixel, flip);
}

float* ImageLoad::LoadImageHDR(const char* path, uint32_t* width, uint32_t* height, bool flip)
{
	EnsureFreeImage();
	bool found = false;
	FIBITMAP* decoded = Decode(path, found);
	if (!found)
		return nullptr;
	if (!decoded)
	{
		ZV_CORE_ERROR("Could not decode HDR image '{0}'", path);
		return nullptr;
	}
	FIBITMAP* bitmap = decoded;
	const FREE_IMAGE_TYPE type = FreeImage_GetImageType(decoded);
	if (type != FIT_RGBF && type != FIT_RGBAF)
	{
		bitmap = FreeImage_ConvertToRGBAF(decoded);
		FreeImage_Unload(decoded);
	}
	if (!bitmap)
	{
		ZV_CORE_ERROR("Could not convert HDR image to RGBAF '{0}'", path);
		return nullptr;
	}
	if (flip)
		FreeImage_FlipVertical(bitmap);

	const uint32_t w = FreeImage_GetWidth(bitmap);
	const uint32_t h = FreeImage_GetHeight(bitmap);
	if (width) *width = w;
	if (height) *height = h;
	float* pixels = CopyRGBAF(bitmap, w, h);

	FreeImage_Unload(bitmap);
	return pixels;
}

}
