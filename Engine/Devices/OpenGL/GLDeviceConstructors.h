#pragma once

namespace Zelvane {

// Lets the factories make OpenGL objects; the context calls it as it is made.
void InstallGLDeviceConstructors();

}
