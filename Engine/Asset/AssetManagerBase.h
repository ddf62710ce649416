#pragma once

#include "Asset/Asset.h"
#include "Core/Ref.h"

namespace Zelvane {

// The process-wide asset manager's interface; Project::SetActive creates the concrete one.
class AssetManagerBase : public RefCounted
{
public:
	virtual ~AssetManagerBase() = default;

	// The asset for the handle, loaded on first use; null when there is none or it does not load.
	virtual Ref<Asset> GetAsset(AssetHandle handle) = 0;
};

}
