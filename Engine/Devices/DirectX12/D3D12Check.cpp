#include "Devices/DirectX12/D3D12Check.h"

#include "Core/Log.h"

#include <string_view>

namespace Zelvane {

HRESULT D3D12CheckResult(HRESULT hr, const char* file, int line)
{
	if (hr >= 0)
		return hr;
	// __FILE__ is absolute under CMake; the unit is named from the back end's folder on.
	std::string_view path(file);
	if (const size_t at = path.rfind("Devices/DirectX12/"); at != std::string_view::npos)
		path.remove_prefix(at);
	ZV_CORE_ERROR("[D3D12] HRESULT 0x{0:08x} at {1}:{2}", static_cast<uint32_t>(hr), path, line);
	return hr;
}

}
