// libFuzzer target for the scene reader: arbitrary bytes as a scene file. A read must never
// crash; a read that succeeds must give a scene whose saved text reads back, with the same
// number of entities, and whose child lists agree with the parent links.

#include "Scene/Entity.h"
#include "Scene/SceneSerializer.h"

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

void Store(const void* data, size_t size)
{
	if (ftruncate(s_File, 0) != 0 || pwrite(s_File, data, size, 0) != ssize_t(size))
		std::abort();
}

void CheckHierarchy(const Ref<Scene>& scene)
{
	for (const auto& [id, handle] : scene->EntityMap)
	{
		const auto* transform = scene->Registry.TryGet<TransformComponent>(handle);
		if (!transform)
			continue;
		for (const EntityId child : transform->Children)
		{
			const auto* childTransform = scene->Registry.TryGet<TransformComponent>(child);
			Check(childTransform && childTransform->Parent == handle, "a listed child is linked to its parent");
		}
	}
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	s_File = memfd_create("zelvane-scene", 0);
	if (s_File < 0)
		std::abort();
	s_Path = "/proc/self/fd/" + std::to_string(s_File);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	Store(data, size);
	auto scene = Ref<Scene>::Create();
	if (!SceneSerializer(scene).Deserialize(s_Path))
	{
		Check(scene->Registry.AliveCount() == 0, "a failed read keeps no entities");
		return 0;
	}
	CheckHierarchy(scene);
	SceneSerializer::ReadDependencies(s_Path);

	const std::string text = SceneSerializer(scene).SerializeToYaml();
	Store(text.data(), text.size());
	auto again = Ref<Scene>::Create();
	Check(SceneSerializer(again).Deserialize(s_Path), "a saved scene reads back");
	Check(again->Registry.AliveCount() == scene->Registry.AliveCount(), "a saved scene keeps its entities");
	return 0;
}
