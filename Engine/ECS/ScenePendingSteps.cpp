#include "ECS/Scene.h"

// Stand-ins for scene steps whose subsystems are still to come; each goes when its real body lands.
namespace Zelvane {


}
