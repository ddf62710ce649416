#include "Core/Log.h"

int main(int argc, char** argv)
{
	Zelvane::Log::Init();
	ZV_CORE_TRACE("Initializing the Zelvane System...");
	Zelvane::Log::Shutdown();
	return 0;
}
