/*
 * Serves the D3D12MA calls with plain committed resources, one for each allocation, with no heap
 * shared between them. The allocator holds a reference on its device, and an allocation owns the
 * reference that creating its resource gave. Neither keeps a count: Release deletes the object at
 * once, so it must be called exactly once.
 */
#include "D3D12StandIn/D3D12MemAlloc.h"

#include "Device.h"

using Zelvane::D3D12StandIn::Injected;

namespace D3D12MA {

void Allocation::Release()
{
	if (m_Resource)
		m_Resource->Release();
	delete this;
}

Allocator::Allocator(ID3D12Device* device) : m_Device(device)
{
	m_Device->AddRef();
}

Allocator::~Allocator()
{
	m_Device->Release();
}

void Allocator::Release()
{
	delete this;
}

HRESULT Allocator::CreateResource(const ALLOCATION_DESC* allocationDesc, const D3D12_RESOURCE_DESC* resourceDesc,
	D3D12_RESOURCE_STATES initialState, const D3D12_CLEAR_VALUE* optimizedClearValue, Allocation** allocation,
	REFIID riidResource, void** resource)
{
	// Both outputs are cleared before any check, so the early failures leave null pointers behind.
	if (allocation)
		*allocation = nullptr;
	if (resource)
		*resource = nullptr;
	if (!allocationDesc || !resourceDesc || !allocation)
		return E_INVALIDARG;
	if (HRESULT hr = Injected("D3D12MA::Allocator::CreateResource"); FAILED(hr))
		return hr;
	// Page property and pool stay UNKNOWN, as D3D12 requires for heap types other than CUSTOM.
	const D3D12_HEAP_PROPERTIES heap{ allocationDesc->HeapType, D3D12_CPU_PAGE_PROPERTY_UNKNOWN, D3D12_MEMORY_POOL_UNKNOWN, 1, 1 };
	ID3D12Resource* made = nullptr;
	const HRESULT hr = m_Device->CreateCommittedResource(&heap, allocationDesc->ExtraHeapFlags, resourceDesc, initialState,
		optimizedClearValue, IID_ID3D12Resource, reinterpret_cast<void**>(&made));
	if (FAILED(hr))
		return hr;
	const UINT64 size = m_Device->GetResourceAllocationInfo(0, 1, resourceDesc).SizeInBytes;
	*allocation = new Allocation(made, size);
	// The query adds a second reference that belongs to the caller, who must release it as well as
	// the allocation.
	if (resource)
	{
		const HRESULT query = made->QueryInterface(riidResource, resource);
		// Releasing the allocation also drops the resource made above, so a refused interface
		// leaks nothing.
		if (FAILED(query))
		{
			(*allocation)->Release();
			*allocation = nullptr;
			return query;
		}
	}
	return S_OK;
}

HRESULT CreateAllocator(const ALLOCATOR_DESC* desc, Allocator** allocator)
{
	if (!allocator)
		return E_POINTER;
	*allocator = nullptr;
	if (!desc || !desc->pDevice)
		return E_INVALIDARG;
	if (HRESULT hr = Injected("D3D12MA::CreateAllocator"); FAILED(hr))
		return hr;
	*allocator = new Allocator(desc->pDevice);
	return S_OK;
}

} // namespace D3D12MA
