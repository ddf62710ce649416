#pragma once

#include "App/Application.h"
#include "Window/Window.h"
#include "Asset/AssetManagerBase.h"
#include "Project/Project.h"

#include <memory>

namespace Zelvane::Testing {

// A windowless runtime application (it stops in its constructor) with an empty active project,
// whose memory assets a test fills.
class HeadlessProject
{
public:
	HeadlessProject()
	{
		Window::SetFactory([](const WindowProps&) { return std::unique_ptr<Window>(); });
		ApplicationSpecification specification;
		specification.IsRuntime = true;
		m_Application = std::make_unique<Application>(specification);
		Project::SetActive(Ref<Project>::Create());
	}
	~HeadlessProject()
	{
		Project::SetActive(nullptr);
		m_Application.reset();
		Window::SetFactory(nullptr);
	}

	HeadlessProject(const HeadlessProject&) = delete;
	HeadlessProject& operator=(const HeadlessProject&) = delete;

	// The asset under handle, as a memory asset.
	template<typename T>
	Ref<T> Add(AssetHandle handle, Ref<T> asset = Ref<T>::Create())
	{
		asset->Handle = handle;
		Project::GetAssetManager()->AddMemoryAsset(asset);
		return asset;
	}

private:
	std::unique_ptr<Application> m_Application;
};

}
