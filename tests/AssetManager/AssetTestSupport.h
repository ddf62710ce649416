#pragma once

#include "support/LogCapture.h"
#include "support/HeadlessProject.h"
#include "support/ScratchFolder.h"

#include "App/Application.h"
#include "AssetManager/AssetImporter.h"
#include "Asset/AssetManagerBase.h"
#include "Asset/AssetSerializer.h"
#include "AssetManager/AsyncAssetLoader.h"
#include "Project/Project.h"
#include "Files/VFS.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Zelvane::Testing {

// An application without a window (it stops in its constructor) whose main-thread tasks the
// test runs when it chooses.
class AssetTestApplication : public Application
{
public:
	using Application::Application;
	void RunMainThreadTasks() { ExecuteMainThreadQueue(); }
};

inline void WriteText(const std::string& path, const std::string& text)
{
	const auto parent = std::filesystem::path(path).parent_path();
	if (!parent.empty())
		std::filesystem::create_directories(parent);
	std::ofstream(path, std::ios::binary) << text;
}

struct RegistryRecord
{
	uint64_t Handle;
	std::string Type;
	std::string FilePath;
};

// A registry file's text listing the records in order.
inline std::string RegistryText(const std::vector<RegistryRecord>& records)
{
	std::string text = "Assets:\n";
	for (const RegistryRecord& record : records)
		text += fmt::format("  - Handle: {}\n    FilePath: {}\n    Type: {}\n", record.Handle, record.FilePath, record.Type);
	return text;
}

// A stand-in reader of one kind: counts its loads, can be slowed down or made to fail, and
// makes plain assets that answer the kind.
class FakeSerializer : public AssetSerializer
{
public:
	class FakeAsset : public Asset
	{
	public:
		explicit FakeAsset(AssetType type) : m_Type(type) {}
		~FakeAsset() override
		{
			if (OnDestroy)
				OnDestroy();
		}
		AssetType GetAssetType() const override { return m_Type; }
		std::function<void()> OnDestroy;

	private:
		AssetType m_Type;
	};

	struct State
	{
		std::atomic<int> Loads = 0;
		std::atomic<bool> Fail = false;
		std::chrono::milliseconds Delay{ 0 };
	};

	FakeSerializer(AssetType type, std::shared_ptr<State> state) : m_Type(type), m_State(std::move(state)) {}

	void Serialize(const AssetMetadata&, const Ref<Asset>&) const override {}
	bool Load(const AssetMetadata& metadata, Ref<Asset>& asset) const override
	{
		m_State->Loads++;
		std::this_thread::sleep_for(m_State->Delay);
		if (m_State->Fail)
			return false;
		asset = Ref<FakeAsset>::Create(m_Type);
		asset->Handle = metadata.Handle;
		return true;
	}

	// Installs a fake for the kind in the importer (until the next Init) and returns its state.
	static std::shared_ptr<State> Install(AssetType type)
	{
		auto state = std::make_shared<State>();
		AssetImporter::SetSerializer(type, std::make_unique<FakeSerializer>(type, state));
		return state;
	}

private:
	AssetType m_Type;
	std::shared_ptr<State> m_State;
};

// Each test gets a fresh VFS, an application in pack mode and an idle loader.
class AssetTest : public ScratchFolderTest
{
protected:
	void SetUp() override
	{
		ScratchFolderTest::SetUp();
		VFS::Initialize();
		StartApplication(true);
		AsyncAssetLoader::Reset();
	}
	void TearDown() override
	{
		m_Application.reset(); // deactivates the project and stops the pool
		AsyncAssetLoader::Reset();
		ScratchFolderTest::TearDown();
	}

	void StartApplication(bool isRuntime)
	{
		m_Application.emplace(isRuntime);
	}

	// Writes the registry entry and activates a new project, whose manager reads it.
	Ref<AssetManagerBase> Activate(const std::string& registry)
	{
		WriteText("zvreg", registry);
		Project::SetActive(Ref<Project>::Create());
		return Project::GetAssetManager();
	}

	AssetTestApplication& App() { return m_Application->Get(); }

private:
	std::optional<HeadlessApplication<AssetTestApplication>> m_Application;
};

}
