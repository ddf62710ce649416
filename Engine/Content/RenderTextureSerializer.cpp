/*
 * Turns a render texture's settings into a flat byte string and back; the targets and passes are
 * never stored. The two free functions work on memory alone, and the serializer class joins them
 * to the asset file. Fields are read in the order they were appended, so both functions must
 * change together.
 */
#include "Content/RenderTextureSerializer.h"

#include "Utils/BinaryReader.h"

#include <algorithm>
#include <memory>

namespace Zelvane {

namespace {
	constexpr char Magic[4] = { 'Z', 'V', 'R', 'T' };
	constexpr uint32_t Version = 1;

	template<typename T>
	void Append(std::string& bytes, const T& value)
	{
		// Copies the value's memory as it stands, so T must be trivially copyable and the byte
		// order is the machine's.
		bytes.append(reinterpret_cast<const char*>(&value), sizeof(T));
	}
}

std::string SerializeRenderTexture(const RenderTextureAsset& renderTexture)
{
	std::string bytes(Magic, sizeof(Magic));
	Append(bytes, Version);
	Append(bytes, renderTexture.Width);
	Append(bytes, renderTexture.Height);
	Append(bytes, renderTexture.TargetVariant);
	Append(bytes, renderTexture.FollowViewport);
	Append(bytes, renderTexture.ClearColor);
	return bytes;
}

Ref<RenderTextureAsset> DeserializeRenderTexture(const uint8_t* data, uint64_t size, AssetHandle handle)
{
	BinaryReader reader(data, size_t(size));
	if (!reader.Match(Magic, sizeof(Magic)))
		return nullptr;
	uint32_t version = 0, width = 0, height = 0, variant = 0, followViewport = 0;
	if (!reader.Read(version) || !reader.Read(width) || !reader.Read(height) || !reader.Read(variant) || !reader.Read(followViewport))
		return nullptr;

	Ref<RenderTextureAsset> renderTexture = Ref<RenderTextureAsset>::Create();
	renderTexture->Handle = handle;
	renderTexture->Width = width;
	renderTexture->Height = height;
	renderTexture->TargetVariant = variant;
	renderTexture->FollowViewport = followViewport;
	// The colour is read as far as the file goes; what is missing keeps its default.
	const size_t colourBytes = std::min(reader.Remaining(), sizeof(glm::vec4));
	// With 32 bytes in the file, 8 are left here: red and green are replaced, while blue stays 0.1
	// and alpha 1.
	reader.ReadBytes(&renderTexture->ClearColor, colourBytes);
	// Width and Height were taken from the file unchecked.
	renderTexture->ClampSize();
	return renderTexture;
}

void RenderTextureAssetSerializer::Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const
{
	if (asset && asset->GetAssetType() == RenderTextureAsset::GetStaticType())
		WriteAssetFile(metadata, SerializeRenderTexture(*asset.As<RenderTextureAsset>()));
}

bool RenderTextureAssetSerializer::Load(const AssetMetadata& metadata, Ref<Asset>& asset) const
{
	uint64_t size = 0;
	const std::unique_ptr<uint8_t[]> bytes = ReadAssetFileFromDisk(metadata, size);
	if (!bytes)
		return false;
	Ref<RenderTextureAsset> renderTexture = DeserializeRenderTexture(bytes.get(), size, metadata.Handle);
	if (!renderTexture)
		return false;
	// Assigned only on success, so a failed load leaves the caller's reference as it was.
	asset = renderTexture;
	return true;
}

}
