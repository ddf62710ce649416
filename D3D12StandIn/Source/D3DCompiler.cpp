#include "D3D12StandIn/D3DCompiler.h"

#include "Device.h"
#include "HlslCompile.h"

#include <string>

using namespace Zelvane::D3D12StandIn;

HRESULT WINAPI D3DCompile(LPCVOID source, SIZE_T sourceSize, LPCSTR, const D3D_SHADER_MACRO* defines, ID3DInclude* include,
	LPCSTR entryPoint, LPCSTR target, UINT, UINT, ID3DBlob** code, ID3DBlob** errors)
{
	if (code)
		*code = nullptr;
	if (errors)
		*errors = nullptr;
	if (!code || !source || !entryPoint || !target)
		return E_INVALIDARG;
	if (HRESULT hr = Injected("D3DCompile"); FAILED(hr))
		return hr;
	auto fail = [&](const std::string& text) {
		// The extra byte copies the terminating zero, because callers read the error blob as a C
		// string.
		if (errors)
			*errors = new Blob(std::vector<uint8_t>(text.c_str(), text.c_str() + text.size() + 1));
		return E_FAIL;
	};
	const std::string profile = target;
	// 3 means no known profile; a target such as vs_4_0 keeps it and is refused below.
	uint32_t stage = 3;
	if (profile == "vs_5_0")
		stage = 0;
	else if (profile == "ps_5_0")
		stage = 1;
	else if (profile == "cs_5_0")
		stage = 2;
	if (stage == 3)
		return fail("the stand-in compiler takes the profiles vs_5_0, ps_5_0 and cs_5_0");
	if (defines || include)
		return fail("the stand-in compiler takes no macros and no include handler");
	std::vector<uint8_t> object;
	std::string messages;
	// The length is passed explicitly, so the source need not end in a zero.
	if (!CompileHlslObject(std::string(static_cast<const char*>(source), sourceSize), stage, entryPoint, object, messages))
		return fail(messages);
	*code = new Blob(std::move(object));
	return S_OK;
}
