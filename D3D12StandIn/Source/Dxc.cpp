/*
 * Serves a small DXC inside the process: DxcCreateInstance hands out a compiler or a utils object,
 * and the compiler passes UTF-8 HLSL on to CompileHlslObject. Wrong arguments, an include handler
 * and compile errors come back inside a result object, read with GetStatus and GetOutput. The
 * HRESULT of Compile itself covers bad pointers, bad source and injected failures.
 */
#include "D3D12StandIn/Dxc.h"

#include "Device.h"
#include "HlslCompile.h"

#include <atomic>
#include <cstring>
#include <string>

namespace Zelvane::D3D12StandIn {

namespace {

std::atomic<uint64_t> s_CompilerCreations{ 0 };

class DxcBlob final : public Object<IDxcBlobUtf8>
{
public:
	explicit DxcBlob(std::vector<uint8_t> bytes) : Object(nullptr, "blob"), m_Bytes(std::move(bytes)) {}
	LPVOID STDMETHODCALLTYPE GetBufferPointer() override { return m_Bytes.data(); }
	SIZE_T STDMETHODCALLTYPE GetBufferSize() override { return m_Bytes.size(); }
	LPCSTR STDMETHODCALLTYPE GetStringPointer() override { return reinterpret_cast<LPCSTR>(m_Bytes.data()); }
	// Leaves out the null that GetOutput stores with error text: "abc" is held in 4 bytes and
	// gives 3. The empty test keeps 0 - 1 from wrapping round.
	SIZE_T STDMETHODCALLTYPE GetStringLength() override { return m_Bytes.empty() ? 0 : m_Bytes.size() - 1; }

protected:
	bool Supports(REFIID riid) const override { return SameIid(riid, __uuidof(IDxcBlob)); }

private:
	std::vector<uint8_t> m_Bytes;
};

class DxcResult final : public Object<IDxcResult>
{
public:
	DxcResult(HRESULT status, std::vector<uint8_t> object, std::string errors)
		: Object(nullptr, "result"), m_Status(status), m_Object(std::move(object)), m_Errors(std::move(errors)) {}
	HRESULT STDMETHODCALLTYPE GetStatus(HRESULT* status) override
	{
		if (!status)
			return E_POINTER;
		*status = m_Status;
		return S_OK;
	}
	// Each call makes a new blob with its own copy of the bytes, so the blob can outlive the
	// result. A kind without data, such as errors after a successful compile, gives E_INVALIDARG
	// and a null out.
	HRESULT STDMETHODCALLTYPE GetOutput(DXC_OUT_KIND kind, REFIID riid, void** out, IUnknown** name) override
	{
		if (name)
			*name = nullptr;
		if (!out)
			return E_POINTER;
		*out = nullptr;
		if (kind == DXC_OUT_OBJECT && !m_Object.empty())
			return Hand(new DxcBlob(m_Object), riid, out);
		if (kind == DXC_OUT_ERRORS && !m_Errors.empty())
			return Hand(new DxcBlob(std::vector<uint8_t>(m_Errors.c_str(), m_Errors.c_str() + m_Errors.size() + 1)), riid, out);
		return E_INVALIDARG;
	}

private:
	HRESULT m_Status;
	std::vector<uint8_t> m_Object;
	std::string m_Errors;
};

// Keeps the low byte of each character, which is exact for the ASCII arguments that Compile looks
// for. A null pointer gives an empty string.
std::string Narrow(LPCWSTR text)
{
	std::string out;
	for (; text && *text; ++text)
		out.push_back(char(*text));
	return out;
}

class Compiler final : public Object<IDxcCompiler3>
{
public:
	Compiler() : Object(nullptr, "compiler") {}
	HRESULT STDMETHODCALLTYPE Compile(const DxcBuffer* source, LPCWSTR* arguments, UINT32 count, IDxcIncludeHandler* include, REFIID riid, void** out) override
	{
		if (!out)
			return E_POINTER;
		*out = nullptr;
		if (HRESULT hr = Injected("IDxcCompiler3::Compile"); FAILED(hr))
			return hr;
		if (!source || !source->Ptr || source->Encoding != DXC_CP_UTF8)
			return E_INVALIDARG;
		// The back end passes exactly these seven arguments; anything else is a fault to show.
		std::vector<std::string> args;
		for (UINT32 i = 0; i < count; ++i)
			args.push_back(Narrow(arguments ? arguments[i] : nullptr));
		// 3 means that no profile matched; 0 to 2 are the stage numbers CompileHlslObject takes.
		uint32_t stage = 3;
		if (count == 7 && args[0] == "-E" && args[1] == "main" && args[2] == "-T" && args[4] == "-HV" && args[5] == "2021" && args[6] == "-O3")
		{
			if (args[3] == "vs_6_0")
				stage = 0;
			else if (args[3] == "ps_6_0")
				stage = 1;
			else if (args[3] == "cs_6_0")
				stage = 2;
		}
		if (stage == 3)
			return Hand(new DxcResult(E_INVALIDARG, {}, "the stand-in compiler takes -E main -T vs_6_0|ps_6_0|cs_6_0 -HV 2021 -O3"), riid, out);
		if (include)
			return Hand(new DxcResult(E_INVALIDARG, {}, "the stand-in compiler takes no include handler"), riid, out);

		std::vector<uint8_t> object;
		std::string errors;
		// The length comes from Size, so the source needs no terminating null.
		if (!CompileHlslObject(std::string(static_cast<const char*>(source->Ptr), source->Size), stage, "main", object, errors))
			return Hand(new DxcResult(E_FAIL, {}, errors), riid, out);
		return Hand(new DxcResult(S_OK, std::move(object), {}), riid, out);
	}
};

class Utils final : public Object<IDxcUtils>
{
public:
	Utils() : Object(nullptr, "utils") {}
};

} // namespace

uint64_t CompilerCreations()
{
	return s_CompilerCreations;
}

} // namespace Zelvane::D3D12StandIn

using namespace Zelvane::D3D12StandIn;

HRESULT DxcCreateInstance(REFCLSID clsid, REFIID riid, LPVOID* out)
{
	if (!out)
		return E_POINTER;
	*out = nullptr;
	// Comes before the class is looked at, so the utils object is refused along with the compiler.
	if (!CompilerAvailable())
		return HRESULT(0x8007007e); // the module was not found
	if (SameIid(clsid, CLSID_DxcCompiler))
	{
		// Counted before Hand looks at riid, so a creation that Hand refuses counts too.
		++s_CompilerCreations;
		return Hand(new Compiler, riid, out);
	}
	if (SameIid(clsid, CLSID_DxcUtils))
		return Hand(new Utils, riid, out);
	return E_NOINTERFACE;
}
