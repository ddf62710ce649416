#include "RuntimeLayer.h"

#include "Application/Application.h"
#include "Scripting/ScriptEngine.h"

using namespace Zelvane;

void RuntimeLayer::OnAttach()
{
	ScriptEngine::Init(Application::Get().GetScriptEngineConfig());
}
