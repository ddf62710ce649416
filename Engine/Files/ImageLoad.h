#pragma once

#include <cstdint>
#include <string>

namespace Zelvane {

// Image files read through the VFS and decoded with FreeImage. Rows follow each other
// directly, the bottom row first unless flip is set. The caller frees the pixels with delete[].
// Null when the file is missing (no message) or cannot be decoded (an error is logged).
// Any out pointer may be null. Safe to call from several threads.
namespace ImageLoad {
	// 8-bit RGBA; bitsPerPixel is always 32.
	uint8_t* LoadImage(const char* path, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel, bool flip);
	uint8_t* LoadImage(const std::string& path, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel, bool flip);
	// 32-bit float RGBA, 16 bytes per pixel; values above 1 are kept.
	float* LoadImageHDR(const char* path, uint32_t* width, uint32_t* height, bool flip);
}

}
