#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace Zelvane {

static_assert(std::endian::native == std::endian::little, "binary files are read as stored (little-endian)");

// Reads little-endian fields from a span of bytes, refusing anything that would pass its end.
class ByteReader
{
public:
	ByteReader(const uint8_t* data, uint64_t size) : m_Data(data), m_Size(size) {}

	uint64_t Remaining() const { return m_Size - m_Cursor; }

	bool ReadU32(uint32_t& out) { return ReadRaw(&out, sizeof(out)); }
	bool ReadU64(uint64_t& out) { return ReadRaw(&out, sizeof(out)); }

	// `length` bytes compared with `expected`; the cursor moves on either way when they fit.
	bool Match(const char* expected, uint32_t length)
	{
		if (Remaining() < length)
			return false;
		const bool same = std::memcmp(m_Data + m_Cursor, expected, length) == 0;
		m_Cursor += length;
		return same;
	}

	bool ReadString(uint32_t length, std::string& out)
	{
		if (Remaining() < length)
			return false;
		out.assign(reinterpret_cast<const char*>(m_Data + m_Cursor), length);
		m_Cursor += length;
		return true;
	}

private:
	bool ReadRaw(void* out, uint64_t length)
	{
		if (Remaining() < length)
			return false;
		std::memcpy(out, m_Data + m_Cursor, length);
		m_Cursor += length;
		return true;
	}

	const uint8_t* m_Data;
	uint64_t m_Size;
	uint64_t m_Cursor = 0;
};

}
