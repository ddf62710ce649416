#pragma once

#include "Asset/Asset.h"

#include <cstdint>
#include <string>

namespace Zelvane {

// An audio file asset. The audio manager opens FilePath (a disk path) when it makes a sound.
class AudioClip : public Asset
{
public:
	static AssetType GetStaticType() { return AssetType::Audio; }
	AssetType GetAssetType() const override { return GetStaticType(); }

	std::string FilePath;
	uint8_t LoadMode = 0; // 1 streams the file; anything else decodes it whole
};

}
