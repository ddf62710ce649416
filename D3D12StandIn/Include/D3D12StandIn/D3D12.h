#pragma once

// What a Direct3D 12 unit includes: Debian's d3d12.h with its companions, and the stand-in's own
// DXGI and Win32 subsets. Heavy: include it from .cpp files of the back end only.
#include <wsl/winadapter.h>
#include <directx/d3d12.h>
#include <directx/d3d12sdklayers.h>
#include <dxguids/dxguids.h>

#include "D3D12StandIn/DXGI.h"
#include "D3D12StandIn/Win32.h"

// d3dcommon.h declares the blob without the identifier that __uuidof needs here.
__CRT_UUID_DECL(ID3D10Blob, 0x8ba5fb08, 0x5195, 0x40e2, 0xac, 0x58, 0x0d, 0x98, 0x9c, 0x3a, 0x01, 0x02)
