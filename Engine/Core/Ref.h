#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace Zelvane {

// Intrusive count; the only member, so in a polymorphic class it sits right after the vtable pointer.
class RefCounted
{
public:
	uint32_t IncRefCount() const { return m_RefCount++; } // returns the value before the increment
	uint32_t DecRefCount() const { return m_RefCount--; } // returns the value before the decrement
	uint32_t GetRefCount() const { return m_RefCount.load(); }

private:
	mutable std::atomic<uint32_t> m_RefCount = 0;
};

// Process-wide set of objects that at least one Ref holds.
namespace LiveReferences {
	void Add(void* instance);
	void Remove(void* instance);
	bool Contains(void* instance); // for tests and diagnostics
}

template<typename T>
class Ref
{
public:
	Ref() = default;
	Ref(std::nullptr_t) {}
	Ref(T* instance) : m_Instance(instance) { Acquire(); }

	Ref(const Ref& other) : m_Instance(other.m_Instance) { Acquire(); }
	template<typename U>
	Ref(const Ref<U>& other) : m_Instance(other.Raw()) { Acquire(); }

	Ref(Ref&& other) noexcept : m_Instance(other.m_Instance) { other.m_Instance = nullptr; }
	template<typename U>
	Ref(Ref<U>&& other) noexcept : m_Instance(other.Raw()) { other.Detach(); }

	~Ref() { Release(); }

	Ref& operator=(std::nullptr_t) { Release(); return *this; }

	// Acquire before release, so self-assignment keeps the object alive.
	Ref& operator=(const Ref& other)
	{
		T* incoming = other.m_Instance;
		if (incoming)
			AcquireRaw(incoming);
		Release();
		m_Instance = incoming;
		return *this;
	}
	template<typename U>
	Ref& operator=(const Ref<U>& other) { return *this = Ref(other); }

	Ref& operator=(Ref&& other) noexcept
	{
		if (this != &other)
		{
			Release();
			m_Instance = other.m_Instance;
			other.m_Instance = nullptr;
		}
		return *this;
	}
	template<typename U>
	Ref& operator=(Ref<U>&& other) noexcept
	{
		Release();
		m_Instance = other.Raw();
		other.Detach();
		return *this;
	}

	template<typename... Args>
	static Ref<T> Create(Args&&... args) { return Ref<T>(new T(std::forward<Args>(args)...)); }

	// Re-types the handle without a type test.
	template<typename U>
	Ref<U> CastTo() const { return Ref<U>(static_cast<U*>(static_cast<void*>(m_Instance))); }
	template<typename U>
	Ref<U> As() const { return Ref<U>(static_cast<U*>(m_Instance)); }

	void Reset() { Release(); }

	T* Raw() const { return m_Instance; }
	T* operator->() const { return m_Instance; }
	T& operator*() const { return *m_Instance; }
	explicit operator bool() const { return m_Instance != nullptr; }

	template<typename U>
	bool operator==(const Ref<U>& other) const { return static_cast<const void*>(m_Instance) == static_cast<const void*>(other.Raw()); }
	bool operator==(std::nullptr_t) const { return m_Instance == nullptr; }

	// Gives up ownership without releasing; only the move-converting operations use it.
	void Detach() { m_Instance = nullptr; }

private:
	// An object that a handle already holds is registered already, so only its first holder
	// takes the registry's lock; copies of a held object stay lock-free.
	static void AcquireRaw(T* instance)
	{
		if (instance->IncRefCount() == 0)
			LiveReferences::Add(static_cast<void*>(const_cast<std::remove_cv_t<T>*>(instance)));
	}
	void Acquire()
	{
		if (m_Instance)
			AcquireRaw(m_Instance);
	}
	void Release()
	{
		if (!m_Instance)
			return;
		T* instance = m_Instance;
		m_Instance = nullptr;
		if (instance->DecRefCount() == 1)
		{
			LiveReferences::Remove(static_cast<void*>(const_cast<std::remove_cv_t<T>*>(instance)));
			delete instance;
		}
	}

	T* m_Instance = nullptr;
};

template<typename T, typename... Args>
Ref<T> CreateRef(Args&&... args) { return Ref<T>::Create(std::forward<Args>(args)...); }

}
