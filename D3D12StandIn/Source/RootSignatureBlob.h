#pragma once

#include "D3D12StandIn/StandInControl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Zelvane::D3D12StandIn {

// The stand-in's serialized root signature: the description, checked, in a small binary form.
std::vector<uint8_t> WriteRootSignatureBlob(const RootSignatureRecord& record);
bool ReadRootSignatureBlob(const uint8_t* bytes, size_t size, RootSignatureRecord& record);
// The serializer's rules; the error text, or "" when the description is sound.
std::string CheckRootSignature(const RootSignatureRecord& record);

} // namespace Zelvane::D3D12StandIn
