#include "Scripting/ScriptEngine.h"

namespace Zelvane {

void ScriptEngine::Init(const ScriptEngineConfig& config) {}
void ScriptEngine::Shutdown() {}

}
