#pragma once

#include "Asset/AssetMetadata.h"
#include "Core/Ref.h"

#include <cstddef>
#include <functional>
#include <memory>

namespace Zelvane {

class AssetSerializer;

// The process-wide table of one serializer per loadable asset kind.
class AssetImporter
{
public:
	// Rebuilds the table; called by every asset manager's constructor on the main thread.
	static void Init();
	// Loads through the serializer of the record's kind; false, with a warning, when there is none.
	static bool Load(const AssetMetadata& metadata, Ref<Asset>& asset);

	using SerializerFactory = std::function<std::unique_ptr<AssetSerializer>()>;
	// For kinds whose readers live in a layer above the asset managers (scenes, prefabs): every
	// Init, this one included, makes the kind's serializer with the factory.
	static void InstallSerializer(AssetType type, SerializerFactory factory);
	// Replaces the serializer of a kind until the next Init.
	static void SetSerializer(AssetType type, std::unique_ptr<AssetSerializer> serializer);
	static const AssetSerializer* GetSerializer(AssetType type);
	static size_t GetSerializerCount();
};

}
