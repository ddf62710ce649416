#pragma once

#include "Asset/Asset.h"
#include "Renderer/ShaderReflection.h"

#include <string>

namespace Zelvane {

class Shader : public Asset
{
public:
	static AssetType GetStaticType() { return AssetType::Shader; }
	AssetType GetAssetType() const override { return GetStaticType(); }

	virtual void Bind() const = 0;
	virtual void Unbind() const = 0;
	virtual const std::string& GetName() const = 0;
	virtual const std::string& GetFilePath() const = 0;
	virtual const ShaderReflection& GetReflection() const = 0;

	// The object is returned also when compiling failed; test Compiled before use.
	static Ref<Shader> Create(const std::string& filePath);

	// True once every stage compiled (and, on OpenGL, the program linked).
	bool Compiled = false;
};

}
