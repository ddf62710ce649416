#pragma once

// The part of the D3D12 Memory Allocator the Direct3D 12 back end uses: committed resources
// behind allocation objects. Declared and served by the stand-in.
#include "D3D12StandIn/D3D12.h"

namespace D3D12MA {

enum ALLOCATOR_FLAGS { ALLOCATOR_FLAG_NONE = 0, ALLOCATOR_FLAG_SINGLETHREADED = 0x1 };
enum ALLOCATION_FLAGS { ALLOCATION_FLAG_NONE = 0, ALLOCATION_FLAG_COMMITTED = 0x1 };

struct ALLOCATION_CALLBACKS;
class Pool;

struct ALLOCATOR_DESC
{
	ALLOCATOR_FLAGS Flags;
	ID3D12Device* pDevice;
	UINT64 PreferredBlockSize;
	const ALLOCATION_CALLBACKS* pAllocationCallbacks;
	IDXGIAdapter* pAdapter;
};

struct ALLOCATION_DESC
{
	ALLOCATION_FLAGS Flags;
	D3D12_HEAP_TYPE HeapType;
	D3D12_HEAP_FLAGS ExtraHeapFlags;
	Pool* CustomPool;
	void* pPrivateData;
};

class Allocator;

// Owns one reference to its resource; Release gives the memory back.
class Allocation
{
public:
	void Release();
	ID3D12Resource* GetResource() const { return m_Resource; }
	UINT64 GetSize() const { return m_Size; }

private:
	friend class Allocator;
	Allocation(ID3D12Resource* resource, UINT64 size) : m_Resource(resource), m_Size(size) {}
	~Allocation() = default;
	ID3D12Resource* m_Resource;
	UINT64 m_Size;
};

class Allocator
{
public:
	void Release();
	HRESULT CreateResource(const ALLOCATION_DESC* allocationDesc, const D3D12_RESOURCE_DESC* resourceDesc,
		D3D12_RESOURCE_STATES initialState, const D3D12_CLEAR_VALUE* optimizedClearValue, Allocation** allocation,
		REFIID riidResource, void** resource);

private:
	friend HRESULT CreateAllocator(const ALLOCATOR_DESC* desc, Allocator** allocator);
	explicit Allocator(ID3D12Device* device);
	~Allocator();
	ID3D12Device* m_Device;
};

HRESULT CreateAllocator(const ALLOCATOR_DESC* desc, Allocator** allocator);

} // namespace D3D12MA
