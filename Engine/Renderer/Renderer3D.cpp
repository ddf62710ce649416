#include "Renderer/Renderer3D.h"

namespace Zelvane {

void Renderer3D::Init() {}
void Renderer3D::Shutdown() {}

}
