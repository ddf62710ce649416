/*
 * Sets width and height to zero and returns null.
 */
#include "Utils/ImageLoad.h"

namespace Zelvane {

uint8_t* ImageLoad(const std::string& path, uint32_t& width, uint32_t& height, uint32_t* channels, bool flipVertically)
{
	width = height = 0;
	return nullptr;
}

}
