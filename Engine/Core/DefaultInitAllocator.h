#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace Zelvane {

// std::allocator whose containers default-initialise what they grow by: resize leaves scalars
// unwritten, for lists that are filled right after (a file read straight into them) and would
// otherwise pay for a zero fill.
template<typename T>
struct DefaultInitAllocator : std::allocator<T>
{
	template<typename U>
	struct rebind
	{
		using other = DefaultInitAllocator<U>;
	};

	DefaultInitAllocator() noexcept = default;
	template<typename U>
	DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept
	{
	}

	template<typename U>
	void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>)
	{
		::new (static_cast<void*>(at)) U;
	}
	template<typename U, typename... Args>
	void construct(U* at, Args&&... args)
	{
		std::construct_at(at, std::forward<Args>(args)...);
	}
};

}
