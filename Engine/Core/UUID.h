#pragma once

#include <cstdint>
#include <functional>

namespace Zelvane {

// 64-bit identifier of entities and assets; 0 means none to its users.
class UUID
{
public:
	UUID(); // draws a new value from the process-wide generator
	constexpr UUID(uint64_t value) : m_UUID(value) {}

	constexpr operator uint64_t() const { return m_UUID; }

private:
	uint64_t m_UUID;
};

}

template<>
struct std::hash<Zelvane::UUID>
{
	size_t operator()(const Zelvane::UUID& uuid) const noexcept { return std::hash<uint64_t>()(uint64_t(uuid)); }
};
