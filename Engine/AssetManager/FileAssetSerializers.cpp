/*
 * Turns asset records into live objects by handing each record's file to the renderer, audio or
 * font code. Every load resolves the record's path, creates the object, stamps it with the
 * record's handle and only then assigns the out parameter. Texture and shader loads return false
 * when creation yields null, and the caller's reference is then left untouched.
 */
#include "AssetManager/FileAssetSerializers.h"

#include "Audio/AudioClip.h"
#include "Core/Log.h"
#include "Content/Font.h"
#include "Renderer/RendererAPI.h"
#include "Renderer/Shader.h"
#include "Renderer/Texture.h"
#include "Files/VFS.h"

#include <chrono>

namespace Zelvane {

bool Texture2DAssetSerializer::Load(const AssetMetadata& metadata, Ref<Asset>& asset) const
{
	const std::string path = ResolveAssetPath(metadata).string();
	// The record's own path names the texture and appears in the trace; the resolved path above
	// locates the file.
	const std::string name = metadata.FilePath.string();
	const auto start = std::chrono::steady_clock::now();

	TextureSpecification specification;
	specification.Format = TextureFormat::RGBA8;
	specification.Filter = static_cast<uint32_t>(GlobalTextureFilter);
	specification.Wrap = TextureWrap::Repeat;
	const TextureOptions options{ .Reserved = false, .KeepRows = true, .GenerateMips = true };
	Ref<Texture2D> texture = Texture2D::Create(name, path, specification, options);
	if (!texture)
		return false;
	texture->Handle = metadata.Handle;
	asset = texture;

	const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
	// Elapsed time is cut to whole milliseconds, so 99.9 stays silent and 100 is traced.
	if (elapsed >= 100)
		ZV_CORE_TRACE("[Asset] Texture '{}' took {} ms to load.", name, elapsed);
	return true;
}

bool AudioFileAssetSerializer::Load(const AssetMetadata& metadata, Ref<Asset>& asset) const
{
	const std::string path = ResolveAssetPath(metadata).string();
	// The audio library opens files by name, so a packed file is written out once.
	VFS::Get().CopyToDisk(path, false);

	Ref<AudioClip> clip = Ref<AudioClip>::Create();
	// Must be the same path that was given to the copy above, since the clip is opened by this
	// name.
	clip->FilePath = path;
	clip->LoadMode = 0;
	clip->Handle = metadata.Handle;
	asset = clip;
	return true;
}

bool FontAssetSerializer::Load(const AssetMetadata& metadata, Ref<Asset>& asset) const
{
	Ref<Font> font = Ref<Font>::Create(ResolveAssetPath(metadata));
	font->Handle = metadata.Handle;
	asset = font;
	return true;
}

bool ShaderAssetSerializer::Load(const AssetMetadata& metadata, Ref<Asset>& asset) const
{
	Ref<Shader> shader = Shader::Create(ResolveAssetPath(metadata).string());
	if (!shader)
		return false;
	shader->Handle = metadata.Handle;
	asset = shader;
	return true;
}

}
