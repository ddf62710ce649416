#pragma once

#include "App/Application.h"
#include "Window/Window.h"
#include "Asset/AssetManagerBase.h"
#include "Project/Project.h"

#include <memory>

namespace Zelvane::Testing {

// While it lives, a window asked for is not made, so an application stops in its constructor.
class NoWindow
{
public:
	NoWindow() { Window::SetFactory([](const WindowProps&) { return std::unique_ptr<Window>(); }); }
	~NoWindow() { Window::SetFactory(nullptr); }

	NoWindow(const NoWindow&) = delete;
	NoWindow& operator=(const NoWindow&) = delete;
};

// A windowless application (it stops in its constructor); App may be a test's own Application.
template<typename App = Application>
class HeadlessApplication
{
public:
	explicit HeadlessApplication(bool isRuntime = true) : HeadlessApplication(Specification(isRuntime)) {}
	explicit HeadlessApplication(const ApplicationSpecification& specification) : m_Application(std::make_unique<App>(specification)) {}

	App& Get() { return *m_Application; }

private:
	static ApplicationSpecification Specification(bool isRuntime)
	{
		ApplicationSpecification specification;
		specification.IsRuntime = isRuntime;
		return specification;
	}

	NoWindow m_NoWindow; // declared first: the application goes before the factory
	std::unique_ptr<App> m_Application;
};

// A windowless runtime application with an active project (by default an empty one), whose
// memory assets a test fills.
class HeadlessProject
{
public:
	explicit HeadlessProject(const Ref<Project>& project = Ref<Project>::Create()) { Project::SetActive(project); }
	~HeadlessProject() { Project::SetActive(nullptr); }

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
	HeadlessApplication<> m_Application;
};

}
