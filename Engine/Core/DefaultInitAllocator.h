#pragma once

#include <cstddef>
#include <cstdint>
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

// A DefaultInitAllocator whose blocks begin Offset bytes into a 64-byte line. A list read from a
// file in which its data begins at that offset then lines up with the file's bytes: the kernel's
// copy out of the page cache runs markedly slower between lines offset against each other.
template<typename T, size_t Offset>
struct LineOffsetAllocator : DefaultInitAllocator<T>
{
	static constexpr size_t Line = 64;
	static_assert(Offset < Line && Offset % alignof(T) == 0);

	template<typename U>
	struct rebind
	{
		using other = LineOffsetAllocator<U, Offset>;
	};

	LineOffsetAllocator() noexcept = default;
	template<typename U>
	LineOffsetAllocator(const LineOffsetAllocator<U, Offset>&) noexcept
	{
	}

	T* allocate(size_t count)
	{
		if (count > (SIZE_MAX - Offset) / sizeof(T))
			throw std::bad_array_new_length();
		auto* block = static_cast<std::byte*>(::operator new(count * sizeof(T) + Offset, std::align_val_t(Line)));
		return reinterpret_cast<T*>(block + Offset);
	}
	void deallocate(T* at, size_t) noexcept { ::operator delete(reinterpret_cast<std::byte*>(at) - Offset, std::align_val_t(Line)); }

	template<typename U>
	bool operator==(const LineOffsetAllocator<U, Offset>&) const noexcept
	{
		return true;
	}
};

}
