#pragma once

// The part of the DirectX Shader Compiler's COM interface the Direct3D 12 back end uses, served
// by the stand-in: HLSL compiles with glslang's HLSL front end, and the object it returns is
// SPIR-V in a small container, which the stand-in device checks at pipeline creation.
#include "D3D12StandIn/D3D12.h"

#define DXC_CP_UTF8 65001u

enum DXC_OUT_KIND { DXC_OUT_NONE = 0, DXC_OUT_OBJECT = 1, DXC_OUT_ERRORS = 2 };

struct DxcBuffer
{
	LPCVOID Ptr;
	SIZE_T Size;
	UINT Encoding;
};

interface IDxcIncludeHandler;

MIDL_INTERFACE("8ba5fb08-5195-40e2-ac58-0d989c3a0102")
IDxcBlob : public IUnknown
{
	virtual LPVOID STDMETHODCALLTYPE GetBufferPointer() = 0;
	virtual SIZE_T STDMETHODCALLTYPE GetBufferSize() = 0;
};

MIDL_INTERFACE("3da636c9-ba71-4024-a301-30cbf125305b")
IDxcBlobUtf8 : public IDxcBlob
{
	virtual LPCSTR STDMETHODCALLTYPE GetStringPointer() = 0;
	virtual SIZE_T STDMETHODCALLTYPE GetStringLength() = 0;
};

MIDL_INTERFACE("58346cda-dde7-4497-9461-6f87af5e0659")
IDxcResult : public IUnknown
{
	virtual HRESULT STDMETHODCALLTYPE GetStatus(HRESULT* status) = 0;
	virtual HRESULT STDMETHODCALLTYPE GetOutput(DXC_OUT_KIND kind, REFIID riid, void** object, IUnknown** outputName) = 0;
};

MIDL_INTERFACE("228b4687-5a6a-4730-900c-9702b2203f54")
IDxcCompiler3 : public IUnknown
{
	virtual HRESULT STDMETHODCALLTYPE Compile(const DxcBuffer* source, LPCWSTR* arguments, UINT32 argumentCount,
		IDxcIncludeHandler* includeHandler, REFIID riid, void** result) = 0;
};

MIDL_INTERFACE("4605c4cb-2019-492a-ada4-65f20bb7d67f")
IDxcUtils : public IUnknown {};

WINADAPTER_IID(IDxcBlobUtf8, 0x3da636c9, 0xba71, 0x4024, 0xa3, 0x01, 0x30, 0xcb, 0xf1, 0x25, 0x30, 0x5b);
WINADAPTER_IID(IDxcResult, 0x58346cda, 0xdde7, 0x4497, 0x94, 0x61, 0x6f, 0x87, 0xaf, 0x5e, 0x06, 0x59);
WINADAPTER_IID(IDxcCompiler3, 0x228b4687, 0x5a6a, 0x4730, 0x90, 0x0c, 0x97, 0x02, 0xb2, 0x20, 0x3f, 0x54);
WINADAPTER_IID(IDxcUtils, 0x4605c4cb, 0x2019, 0x492a, 0xad, 0xa4, 0x65, 0xf2, 0x0b, 0xb7, 0xd6, 0x7f);
__CRT_UUID_DECL(IDxcBlob, 0x8ba5fb08, 0x5195, 0x40e2, 0xac, 0x58, 0x0d, 0x98, 0x9c, 0x3a, 0x01, 0x02)

inline constexpr CLSID CLSID_DxcCompiler = { 0x73e22d93, 0xe6ce, 0x47f3, { 0xb5, 0xbf, 0xf0, 0x66, 0x4f, 0x39, 0xc1, 0xb0 } };
inline constexpr CLSID CLSID_DxcUtils = { 0x6245d6af, 0x66e0, 0x48fd, { 0x80, 0xb4, 0x4d, 0x27, 0x17, 0x96, 0x74, 0x8c } };

HRESULT DxcCreateInstance(REFCLSID clsid, REFIID riid, LPVOID* out);
