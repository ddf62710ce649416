#pragma once

namespace Zelvane {

// Lets the factories make Direct3D 12 objects; the context calls it as it is made.
void InstallD3D12DeviceConstructors();

}
