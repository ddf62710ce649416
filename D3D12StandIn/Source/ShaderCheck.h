#pragma once

#include "D3D12StandIn/StandInControl.h"

#include <string>

namespace Zelvane::D3D12StandIn {

// The registers a stage object reads, each held by the root signature with a visibility that
// includes the stage, and (vertex stage) each input's semantic found in the input layout.
// Returns the fault, or "" when the stage fits.
std::string CheckShaderStage(const D3D12_SHADER_BYTECODE& code, uint32_t expectedStage, const RootSignatureRecord& signature,
	const std::vector<InputElementRecord>* inputLayout);

} // namespace Zelvane::D3D12StandIn
