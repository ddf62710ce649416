#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Coral {

// A managed array's elements, pinned by the managed caller for the length of the call; the
// native side reads them and keeps no pointer.
struct Array
{
	const void* Data = nullptr;
	int32_t Length = 0;

	// Empty for a null array or a length below 1.
	template<typename T>
	std::span<const T> As() const
	{
		return Data && Length > 0 ? std::span<const T>(static_cast<const T*>(Data), size_t(Length)) : std::span<const T>();
	}
};

}
