#pragma once

#include <bit>
#include <cstdint>

namespace Zelvane {

// IEEE half to float for read-backs; subnormal halves give a signed zero.
inline float HalfToFloat(uint16_t half)
{
	const uint32_t sign = (half & 0x8000u) << 16;
	const uint32_t exponent = (half >> 10) & 0x1Fu;
	const uint32_t mantissa = half & 0x3FFu;
	if (exponent == 0)
		return std::bit_cast<float>(sign);
	if (exponent == 31)
		return std::bit_cast<float>(sign | 0x7F800000u | (mantissa << 13));
	return std::bit_cast<float>(sign | ((exponent + 112) << 23) | (mantissa << 13));
}

// A unit value to a byte, rounded; below 0 (and NaN) gives 0, above 1 gives 255.
inline uint8_t UnitToByte(float value)
{
	const float unit = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
	return static_cast<uint8_t>(unit * 255.0f + 0.5f);
}

}
