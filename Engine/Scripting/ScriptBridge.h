#pragma once

namespace Coral {
class ManagedAssembly;
}

namespace Zelvane {

// The native functions scripts call, handed to "ZelvaneEngine.InternalCalls" of the core assembly.
class ScriptBridge
{
public:
	static void RegisterFunctions(Coral::ManagedAssembly& coreAssembly);
};

}
