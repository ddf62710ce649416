#pragma once

// For sources written against the platform's header names.
#include "D3D12StandIn/D3D12.h"
