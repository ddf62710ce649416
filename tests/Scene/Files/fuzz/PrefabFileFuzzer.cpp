// libFuzzer target for the prefab reader: arbitrary bytes as a prefab file. A read must never
// crash; a failed read leaves no entity to find, and a read that succeeds gives a prefab whose
// instantiation copies every entity and returns either 0 or its new root.

#include "Scene/Entity.h"
#include "Scene/Prefab.h"
#include "Scene/PrefabSerializer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace Zelvane;

namespace {

// The file lives in a memory file that the reader opens through /proc, so no disk is touched.
int s_File = -1;
std::string s_Path;

void Check(bool condition, const char* what)
{
	if (!condition)
	{
		std::fprintf(stderr, "invariant broken: %s\n", what);
		std::abort();
	}
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	s_File = memfd_create("zelvane-prefab", 0);
	if (s_File < 0)
		std::abort();
	s_Path = "/proc/self/fd/" + std::to_string(s_File);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (ftruncate(s_File, 0) != 0 || pwrite(s_File, data, size, 0) != ssize_t(size))
		std::abort();
	auto prefab = Ref<Prefab>::Create();
	if (!PrefabSerializer(prefab).Deserialize(s_Path))
	{
		Check(prefab->Registry.AliveCount() == 0 && prefab->EntityMap.empty(), "a failed read keeps no entities");
		return 0;
	}
	Check(uint64_t(prefab->Root) != 0, "a read prefab names a root");

	auto target = Ref<Scene>::Create();
	const UUID root = prefab->SpawnPrefab(target);
	Check(target->Registry.AliveCount() == prefab->EntityMap.size(), "every prefab entity is copied once");
	Check(uint64_t(root) == 0 || bool(target->GetEntityByUUID(root)), "the result names the new root");
	return 0;
}
