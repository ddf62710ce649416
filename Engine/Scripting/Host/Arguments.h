#pragma once

#include "Scripting/Host/String.h"

#include <array>
#include <cstdint>
#include <type_traits>

namespace Coral {

// The code that tells the managed side how to read each argument.
enum class ArgumentCode : uint8_t
{
	Object = 0,
	Int32 = 5,
	Int64 = 7,
	UInt64 = 8,
	Float = 9,
	Bool = 11,
	String = 12,
	Pointer = 13,
};

// A managed object passed as an argument: its handle.
struct ObjectArgument
{
	void* Handle = nullptr;
};

template<typename T>
constexpr ArgumentCode ArgumentCodeOf()
{
	using U = std::remove_cvref_t<T>;
	if constexpr (std::is_same_v<U, bool>) return ArgumentCode::Bool;
	else if constexpr (std::is_same_v<U, int32_t>) return ArgumentCode::Int32;
	else if constexpr (std::is_same_v<U, int64_t>) return ArgumentCode::Int64;
	else if constexpr (std::is_same_v<U, uint64_t>) return ArgumentCode::UInt64;
	else if constexpr (std::is_same_v<U, float>) return ArgumentCode::Float;
	else if constexpr (std::is_same_v<U, String>) return ArgumentCode::String;
	else if constexpr (std::is_same_v<U, ObjectArgument>) return ArgumentCode::Object;
	else if constexpr (std::is_pointer_v<U>) return ArgumentCode::Pointer;
	else static_assert(!sizeof(U), "no managed argument code for this type");
}

// Addresses and codes of a call's arguments; the arguments must outlive the call.
template<typename... Args>
struct ArgumentPack
{
	std::array<void*, sizeof...(Args) + 1> Values;
	std::array<uint8_t, sizeof...(Args) + 1> Codes;

	explicit ArgumentPack(Args&... args)
		: Values{ const_cast<void*>(static_cast<const void*>(&args))..., nullptr }
		, Codes{ uint8_t(ArgumentCodeOf<Args>())..., 0 }
	{
	}

	static constexpr int32_t Count = int32_t(sizeof...(Args));
};

}
