#pragma once

// For sources written against the platform's header names.
#include "Platform/DirectX12/StandIn/D3D12.h"
