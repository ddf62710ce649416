#include "Project/ApplicationSettings.h"

namespace Zelvane {

void ApplicationSettings::Init() {}

}
