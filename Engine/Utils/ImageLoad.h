#pragma once

#include <cstdint>
#include <string>

namespace Zelvane {

// Decodes an image read through the VFS into 32-bit RGBA rows, bottom row first unless flipped.
// The caller frees the pixels with delete[]. Null when the file is missing or cannot be decoded.
uint8_t* ImageLoad(const std::string& path, uint32_t& width, uint32_t& height, uint32_t* channels, bool flipVertically);

}
