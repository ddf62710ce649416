#pragma once

// The one call of the legacy HLSL compiler that the GUI's Direct3D 12 back end makes, served by
// the stand-in: shader model 5 profiles of the vertex, pixel and compute stages, compiled like
// the DirectX Shader Compiler's objects.
#include "D3D12StandIn/D3D12.h"

HRESULT WINAPI D3DCompile(LPCVOID source, SIZE_T sourceSize, LPCSTR sourceName, const D3D_SHADER_MACRO* defines, ID3DInclude* include,
	LPCSTR entryPoint, LPCSTR target, UINT flags1, UINT flags2, ID3DBlob** code, ID3DBlob** errors);
