/*
 * Builds the barrier value only; the caller records it on a command list, and before must match
 * the resource's state at that point.
 */
#pragma once

#include "D3D12StandIn/D3D12.h"

namespace Zelvane {

// A transition of every subresource of resource.
inline D3D12_RESOURCE_BARRIER TransitionBarrier(ID3D12Resource* resource, D3D12_RESOURCE_STATES before, D3D12_RESOURCE_STATES after)
{
	D3D12_RESOURCE_BARRIER barrier{ D3D12_RESOURCE_BARRIER_TYPE_TRANSITION, D3D12_RESOURCE_BARRIER_FLAG_NONE };
	barrier.Transition = { resource, D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES, before, after };
	return barrier;
}

}
