#include "Scripting/ScriptBridge.h"
#include "Scripting/Host/Assembly.h"
#include "Scripting/ScriptEngine.h"

namespace Zelvane {

namespace {

	void Entity_Destroy(uint64_t entityID) { ScriptEngine::AddEntityToDestroyQueue(entityID); }
	float Time_GetDeltaTime() { return ScriptEngine::GetDeltaTime(); }
	float Time_GetFixedDeltaTime() { return ScriptEngine::GetFixedDeltaTime(); }

	template<typename Function>
	void Add(Coral::ManagedAssembly& assembly, const char* name, Function* function)
	{
		assembly.AddInternalCall("ZelvaneEngine.InternalCalls", std::string(name) + "_Native", reinterpret_cast<void*>(function));
	}

}

void ScriptBridge::RegisterFunctions(Coral::ManagedAssembly& coreAssembly)
{
	Add(coreAssembly, "Entity_Destroy", &Entity_Destroy);
	Add(coreAssembly, "Time_GetDeltaTime", &Time_GetDeltaTime);
	Add(coreAssembly, "Time_GetFixedDeltaTime", &Time_GetFixedDeltaTime);
	coreAssembly.UploadInternalCalls();
}

}
