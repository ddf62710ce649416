#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace Zelvane {

static_assert(std::endian::native == std::endian::little, "binary files are read and written in place");

// Reads little-endian fields from bytes in memory. The first read that would pass the end fails
// the reader for good; every count is compared with the bytes that remain before anything is
// sized from it.
class BinaryReader
{
public:
	BinaryReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

	bool Failed() const { return m_Failed; }
	size_t Remaining() const { return m_Size - m_Cursor; }
	size_t Position() const { return m_Cursor; }
	void Fail() { m_Failed = true; }

	// Raw bytes; false, leaving out untouched, when fewer remain.
	bool ReadBytes(void* out, size_t size)
	{
		if (m_Failed || Remaining() < size)
			return Fail(), false;
		if (size)
			std::memcpy(out, m_Data + m_Cursor, size);
		m_Cursor += size;
		return true;
	}

	// The next length bytes equal expected; the cursor moves past them when they fit.
	bool Match(const void* expected, size_t length)
	{
		if (m_Failed || Remaining() < length)
			return Fail(), false;
		const bool same = std::memcmp(m_Data + m_Cursor, expected, length) == 0;
		m_Cursor += length;
		return same;
	}

	template<typename T>
	bool Read(T& out)
	{
		static_assert(std::is_trivially_copyable_v<T>);
		return ReadBytes(&out, sizeof(T));
	}

	// A u32 byte count, then the bytes.
	bool ReadString(std::string& out)
	{
		uint32_t length = 0;
		if (!Read(length) || Remaining() < length)
			return Fail(), false;
		out.assign(reinterpret_cast<const char*>(m_Data + m_Cursor), length);
		m_Cursor += length;
		return true;
	}

	// count records of T; fails before allocating when they can't all be there.
	template<typename T, typename A>
	bool ReadArray(std::vector<T, A>& out, uint64_t count)
	{
		static_assert(std::is_trivially_copyable_v<T>);
		if (!FitsRecords(count, sizeof(T)))
			return false;
		const uint8_t* at = m_Data + m_Cursor;
		const size_t size = static_cast<size_t>(count) * sizeof(T);
		// Copied in one pass when the bytes are aligned for T; resizing first would write them twice.
		if (reinterpret_cast<uintptr_t>(at) % alignof(T) == 0)
		{
			const T* first = reinterpret_cast<const T*>(at);
			out.assign(first, first + count);
			m_Cursor += size;
			return true;
		}
		out.resize(static_cast<size_t>(count));
		return ReadBytes(out.data(), size);
	}

	// Whether count records of at least recordSize bytes can still follow; fails the reader if not.
	bool FitsRecords(uint64_t count, size_t recordSize)
	{
		if (m_Failed || (recordSize && count > Remaining() / recordSize))
			return Fail(), false;
		return true;
	}

private:
	const uint8_t* m_Data;
	size_t m_Size;
	size_t m_Cursor = 0;
	bool m_Failed = false;
};

// Appends little-endian fields to a byte list.
class BinaryWriter
{
public:
	explicit BinaryWriter(std::vector<uint8_t>& out) : m_Out(out) {}

	void WriteBytes(const void* data, size_t size)
	{
		if (size == 0)
			return;
		const size_t at = m_Out.size();
		m_Out.resize(at + size);
		std::memcpy(m_Out.data() + at, data, size);
	}

	template<typename T>
	void Write(const T& value)
	{
		static_assert(std::is_trivially_copyable_v<T>);
		WriteBytes(&value, sizeof(T));
	}

	void WriteString(const std::string& text)
	{
		Write(static_cast<uint32_t>(text.size()));
		WriteBytes(text.data(), text.size());
	}

	template<typename T, typename A>
	void WriteArray(const std::vector<T, A>& values)
	{
		WriteBytes(values.data(), values.size() * sizeof(T));
	}

private:
	std::vector<uint8_t>& m_Out;
};

}
