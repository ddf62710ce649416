#include "Core/Ref.h"

#include <mutex>
#include <unordered_set>

namespace Zelvane::LiveReferences {

namespace {
	struct Registry
	{
		std::mutex Lock;
		std::unordered_set<void*> Objects;
	};

	// Built on first use, so Refs made during static initialisation find it; never destroyed,
	// so Refs released during static destruction find it too.
	Registry& GetRegistry()
	{
		static Registry* registry = new Registry();
		return *registry;
	}
}

void Add(void* instance)
{
	Registry& registry = GetRegistry();
	std::scoped_lock lock(registry.Lock);
	registry.Objects.insert(instance);
}

void Remove(void* instance)
{
	Registry& registry = GetRegistry();
	std::scoped_lock lock(registry.Lock);
	registry.Objects.erase(instance);
}

bool Contains(void* instance)
{
	Registry& registry = GetRegistry();
	std::scoped_lock lock(registry.Lock);
	return registry.Objects.contains(instance);
}

}
