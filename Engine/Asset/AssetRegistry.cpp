/*
 * Wraps each map access in one mutex shared by all registries. The lock ends with the call, so a
 * returned record is used outside it.
 */
#include "Asset/AssetRegistry.h"

namespace Zelvane {

std::mutex& AssetRegistry::GetLock()
{
	static std::mutex lock;
	return lock;
}

AssetMetadata& AssetRegistry::operator[](AssetHandle handle)
{
	std::scoped_lock lock(GetLock());
	// Inserts when the handle is missing, so a pure lookup must ask Contains first.
	return m_Records[handle];
}

bool AssetRegistry::Contains(AssetHandle handle) const
{
	std::scoped_lock lock(GetLock());
	return m_Records.contains(handle);
}

size_t AssetRegistry::Remove(AssetHandle handle)
{
	std::scoped_lock lock(GetLock());
	return m_Records.erase(handle);
}

size_t AssetRegistry::Count() const
{
	std::scoped_lock lock(GetLock());
	return m_Records.size();
}

}
