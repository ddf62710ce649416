#pragma once

#include "Asset/AssetMetadata.h"

#include <cstddef>
#include <mutex>
#include <unordered_map>

namespace Zelvane {

// One record per asset, keyed by handle. Records keep their address while they stay in the map.
// One process-wide lock guards the structure of every registry (lookup, insertion, removal),
// not the fields of a record: those are read and written through the references handed out.
class AssetRegistry
{
public:
	// The record of the handle, inserting a default record when there is none.
	AssetMetadata& operator[](AssetHandle handle);
	bool Contains(AssetHandle handle) const;
	// Records erased: 0 or 1.
	size_t Remove(AssetHandle handle);
	size_t Count() const;

	// Visits every record under the registry lock; the visitor must not call back into a registry.
	template<typename Visitor>
	void ForEach(Visitor&& visit) const
	{
		std::scoped_lock lock(GetLock());
		for (const auto& [handle, metadata] : m_Records)
			visit(metadata);
	}

private:
	static std::mutex& GetLock();

	std::unordered_map<AssetHandle, AssetMetadata> m_Records;
};

}
