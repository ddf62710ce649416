#pragma once

#include "AssetManager/AssetTestSupport.h"
#include "support/SyntheticSkeleton.h"

#include "Asset/AssetManager.h"
#include "Content/AnimatorGraph.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Scene/SceneSystem.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Zelvane::Testing {

// Stands in for the scripts: says whether the entity has instances, records the calls and runs
// OnCall inside each (as a script that changes the scene would).
class RecordingEventScripts final : public SceneScriptSystem
{
public:
	RecordingEventScripts() : m_Previous(SceneSystems::Get().Scripts) { SceneSystems::Get().Scripts = this; }
	~RecordingEventScripts() override { SceneSystems::Get().Scripts = m_Previous; }

	const ScriptFieldMap& GetEntityFields(const std::string&) override { return m_NoFields; }
	void DispatchCollisionEvent(Scene&, const Entity&, const Entity&, const std::string&) override {}
	void CleanupDestroyedEntities() override {}
	uint32_t CountScriptInstances(Scene&, EntityId) override { return HasInstances ? 1 : 0; }
	void InvokeScriptMethod(Scene& scene, EntityId entity, const std::string& method, const ScriptMethodArgument& argument) override
	{
		Calls.emplace_back(method, argument.Float);
		if (OnCall)
			OnCall(scene, entity);
	}

	bool HasInstances = true;
	std::vector<std::pair<std::string, float>> Calls;
	std::function<void(Scene&, EntityId)> OnCall;

private:
	SceneScriptSystem* m_Previous;
	ScriptFieldMap m_NoFields;
};

// A scene whose skinned test meshes are memory assets of an active project.
class AnimationSceneTest : public AssetTest
{
protected:
	void SetUp() override
	{
		AssetTest::SetUp();
		ASSERT_TRUE(Activate(RegistryText({})));
		World = Ref<Scene>::Create();
	}

	void TearDown() override
	{
		World = nullptr;
		AssetTest::TearDown();
	}

	// A mesh with the skeleton and clips; 0 bones makes a static mesh.
	static AssetHandle SkinnedMesh(Skeleton skeleton, std::vector<Ref<Animation>> clips = {})
	{
		auto source = Ref<MeshSource>::Create(std::vector<MeshVertex>(3), std::vector<uint32_t>{ 0, 1, 2 }, std::vector<Submesh>{});
		source->SetSkeleton(std::move(skeleton), {});
		source->SetAnimations(std::move(clips));
		return AssetManager::CreateMemoryAsset<Mesh>(source);
	}

	Entity Animated(AssetHandle mesh, const std::string& name = "Animated")
	{
		Entity entity = World->CreateEntity(name);
		auto& component = entity.AddComponent<MeshComponent>();
		component.Mesh = mesh;
		component.MeshRef = AssetManager::GetAsset<Mesh>(mesh);
		entity.AddComponent<AnimatorComponent>();
		return entity;
	}

	void Step(float dt) { World->UpdateAnimations(Timestep{ dt, 0.0f }); }

	Ref<Scene> World;
};

}
