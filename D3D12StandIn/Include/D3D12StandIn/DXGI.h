/*
 * Declares the constants, descriptions and COM interfaces through which a caller picks an adapter,
 * creates a swap chain for a window and presents its buffers. CreateDXGIFactory2 gives the
 * factory; the factory enumerates adapters and creates an IDXGISwapChain1, and IDXGISwapChain3
 * adds the index of the current back buffer. Interfaces are asked for by id, so an interface that
 * is to be requested needs its declaration, its WINADAPTER_IID line and, where code names the
 * constant, an IID_ line, in that order.
 */
#pragma once

// The part of DXGI the Direct3D 12 back end uses, declared for the stand-in device. Only these
// interfaces and methods exist; their layout is the stand-in's own.
#include <wsl/winadapter.h>
#include <directx/dxgiformat.h>
#include <directx/dxgicommon.h>
#include <dxguids/dxguids.h>

// These codes have the top bit set, so once cast to the signed HRESULT they are negative and
// FAILED is true for them.
#define DXGI_ERROR_NOT_FOUND ((HRESULT)0x887A0002L)
#define DXGI_ERROR_INVALID_CALL ((HRESULT)0x887A0001L)
#define DXGI_ERROR_UNSUPPORTED ((HRESULT)0x887A0004L)
#define DXGI_ERROR_DEVICE_REMOVED ((HRESULT)0x887A0005L)
#define DXGI_ERROR_DEVICE_HUNG ((HRESULT)0x887A0006L)
#define DXGI_ERROR_DEVICE_RESET ((HRESULT)0x887A0007L)

#define DXGI_USAGE_RENDER_TARGET_OUTPUT 0x00000020u
#define DXGI_MWA_NO_ALT_ENTER 0x2u
// In DXGI, presenting with this flag needs a sync interval of 0 and a swap chain created with
// DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING.
#define DXGI_PRESENT_ALLOW_TEARING 0x00000200u

typedef UINT DXGI_USAGE;

enum DXGI_ADAPTER_FLAG { DXGI_ADAPTER_FLAG_NONE = 0, DXGI_ADAPTER_FLAG_REMOTE = 1, DXGI_ADAPTER_FLAG_SOFTWARE = 2 };
enum DXGI_GPU_PREFERENCE { DXGI_GPU_PREFERENCE_UNSPECIFIED = 0, DXGI_GPU_PREFERENCE_MINIMUM_POWER = 1, DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE = 2 };
enum DXGI_FEATURE { DXGI_FEATURE_PRESENT_ALLOW_TEARING = 0 };
enum DXGI_SCALING { DXGI_SCALING_STRETCH = 0, DXGI_SCALING_NONE = 1, DXGI_SCALING_ASPECT_RATIO_STRETCH = 2 };
// The values skip 2, so they must stay written out and cannot be used as dense indices.
enum DXGI_SWAP_EFFECT { DXGI_SWAP_EFFECT_DISCARD = 0, DXGI_SWAP_EFFECT_SEQUENTIAL = 1, DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL = 3, DXGI_SWAP_EFFECT_FLIP_DISCARD = 4 };
enum DXGI_ALPHA_MODE { DXGI_ALPHA_MODE_UNSPECIFIED = 0, DXGI_ALPHA_MODE_PREMULTIPLIED = 1, DXGI_ALPHA_MODE_STRAIGHT = 2, DXGI_ALPHA_MODE_IGNORE = 3 };
enum DXGI_SWAP_CHAIN_FLAG { DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING = 2048 };

struct DXGI_ADAPTER_DESC1
{
	WCHAR Description[128];
	UINT VendorId;
	UINT DeviceId;
	UINT SubSysId;
	UINT Revision;
	SIZE_T DedicatedVideoMemory;
	SIZE_T DedicatedSystemMemory;
	SIZE_T SharedSystemMemory;
	LUID AdapterLuid;
	UINT Flags;
};

struct DXGI_SWAP_CHAIN_DESC1
{
	UINT Width;
	UINT Height;
	DXGI_FORMAT Format;
	BOOL Stereo;
	DXGI_SAMPLE_DESC SampleDesc;
	DXGI_USAGE BufferUsage;
	UINT BufferCount;
	DXGI_SCALING Scaling;
	DXGI_SWAP_EFFECT SwapEffect;
	DXGI_ALPHA_MODE AlphaMode;
	UINT Flags;
};

// Only declared, never defined here, so code can pass pointers to these two types along but cannot
// look inside them.
struct DXGI_SWAP_CHAIN_FULLSCREEN_DESC;
interface IDXGIOutput;

MIDL_INTERFACE("aec22fb8-76f3-4639-9be0-28eb43a67a2e")
IDXGIObject : public IUnknown {};

MIDL_INTERFACE("2411e7e1-12ac-4ccf-bd14-9798e8534dc0")
IDXGIAdapter : public IDXGIObject {};

MIDL_INTERFACE("29038f61-3839-4626-91fd-086879011a05")
IDXGIAdapter1 : public IDXGIAdapter
{
	virtual HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_ADAPTER_DESC1* desc) = 0;
};

MIDL_INTERFACE("790a45f7-0d42-4876-983a-0a55cfe6f4aa")
IDXGISwapChain1 : public IDXGIObject
{
	virtual HRESULT STDMETHODCALLTYPE Present(UINT syncInterval, UINT flags) = 0;
	virtual HRESULT STDMETHODCALLTYPE GetBuffer(UINT buffer, REFIID riid, void** surface) = 0;
	virtual HRESULT STDMETHODCALLTYPE ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT format, UINT flags) = 0;
	virtual HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_SWAP_CHAIN_DESC1* desc) = 0;
};

// Adds to the vtable of IDXGISwapChain1, so a method put into the base moves this one; callers and
// the implementation must be built against the same declarations.
MIDL_INTERFACE("94d99bdb-f1f8-4ab0-b236-7da0170edab1")
IDXGISwapChain3 : public IDXGISwapChain1
{
	virtual UINT STDMETHODCALLTYPE GetCurrentBackBufferIndex() = 0;
};

MIDL_INTERFACE("c1b6694f-ff09-44a9-b03c-77900a0a1d17")
IDXGIFactory6 : public IDXGIObject
{
	virtual HRESULT STDMETHODCALLTYPE MakeWindowAssociation(HWND window, UINT flags) = 0;
	virtual HRESULT STDMETHODCALLTYPE CreateSwapChainForHwnd(IUnknown* device, HWND window, const DXGI_SWAP_CHAIN_DESC1* desc,
		const DXGI_SWAP_CHAIN_FULLSCREEN_DESC* fullscreenDesc, IDXGIOutput* restrictToOutput, IDXGISwapChain1** swapChain) = 0;
	virtual HRESULT STDMETHODCALLTYPE CheckFeatureSupport(DXGI_FEATURE feature, void* data, UINT dataSize) = 0;
	virtual HRESULT STDMETHODCALLTYPE EnumAdapterByGpuPreference(UINT adapter, DXGI_GPU_PREFERENCE preference, REFIID riid, void** out) = 0;
};

// The ids repeat the strings of the declarations above, with the last two groups split into bytes:
// 9be0-28eb43a67a2e becomes 0x9b, 0xe0, 0x28 and so on. Change both spellings together.
WINADAPTER_IID(IDXGIObject, 0xaec22fb8, 0x76f3, 0x4639, 0x9b, 0xe0, 0x28, 0xeb, 0x43, 0xa6, 0x7a, 0x2e);
WINADAPTER_IID(IDXGIAdapter, 0x2411e7e1, 0x12ac, 0x4ccf, 0xbd, 0x14, 0x97, 0x98, 0xe8, 0x53, 0x4d, 0xc0);
WINADAPTER_IID(IDXGIAdapter1, 0x29038f61, 0x3839, 0x4626, 0x91, 0xfd, 0x08, 0x68, 0x79, 0x01, 0x1a, 0x05);
WINADAPTER_IID(IDXGISwapChain1, 0x790a45f7, 0x0d42, 0x4876, 0x98, 0x3a, 0x0a, 0x55, 0xcf, 0xe6, 0xf4, 0xaa);
WINADAPTER_IID(IDXGISwapChain3, 0x94d99bdb, 0xf1f8, 0x4ab0, 0xb2, 0x36, 0x7d, 0xa0, 0x17, 0x0e, 0xda, 0xb1);
WINADAPTER_IID(IDXGIFactory6, 0xc1b6694f, 0xff09, 0x44a9, 0xb0, 0x3c, 0x77, 0x90, 0x0a, 0x0a, 0x1d, 0x17);

// Taken from uuidof, so the WINADAPTER_IID lines must come first; inline lets several source files
// include the header and share one definition.
inline constexpr IID IID_IDXGIAdapter1 = uuidof<IDXGIAdapter1>();
inline constexpr IID IID_IDXGISwapChain1 = uuidof<IDXGISwapChain1>();
inline constexpr IID IID_IDXGISwapChain3 = uuidof<IDXGISwapChain3>();
inline constexpr IID IID_IDXGIFactory6 = uuidof<IDXGIFactory6>();

HRESULT CreateDXGIFactory2(UINT flags, REFIID riid, void** factory);
