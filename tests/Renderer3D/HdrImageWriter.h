#pragma once

// Writes small Radiance .hdr images (flat RGBE rows, top row first) for environment tests.
#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Zelvane::Testing {

inline void WriteRgbe(std::ofstream& out, const glm::vec3& colour)
{
	const float largest = std::max(colour.r, std::max(colour.g, colour.b));
	uint8_t rgbe[4] = { 0, 0, 0, 0 };
	if (largest > 1e-32f)
	{
		int exponent = 0;
		const float scale = std::frexp(largest, &exponent) * 256.0f / largest;
		rgbe[0] = uint8_t(colour.r * scale);
		rgbe[1] = uint8_t(colour.g * scale);
		rgbe[2] = uint8_t(colour.b * scale);
		rgbe[3] = uint8_t(exponent + 128);
	}
	out.write(reinterpret_cast<const char*>(rgbe), 4);
}

// width x height pixels of colour(x, y), y 0 the top row.
template<typename Colour>
void WriteHdr(const std::filesystem::path& path, uint32_t width, uint32_t height, const Colour& colour)
{
	std::ofstream out(path, std::ios::binary);
	out << "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " << height << " +X " << width << "\n";
	for (uint32_t y = 0; y < height; y++)
		for (uint32_t x = 0; x < width; x++)
			WriteRgbe(out, colour(x, y));
}

// width x height pixels, the upper half `upper` and the lower half `lower`.
inline void WriteTwoBandHdr(const std::filesystem::path& path, uint32_t width, uint32_t height, const glm::vec3& upper, const glm::vec3& lower)
{
	WriteHdr(path, width, height, [&](uint32_t, uint32_t y) { return y < height / 2 ? upper : lower; });
}

}
