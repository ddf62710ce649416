#pragma once

#include "D3D12StandIn/D3D12.h"

namespace Zelvane {

// Logs "[D3D12] HRESULT 0x{:08x} at <path under Devices/DirectX12/>:<line>" when hr is negative;
// execution goes on. Returns hr.
HRESULT D3D12CheckResult(HRESULT hr, const char* file, int line);

}

#define D3D12_CHECK(expression) ::Zelvane::D3D12CheckResult((expression), __FILE__, __LINE__)
