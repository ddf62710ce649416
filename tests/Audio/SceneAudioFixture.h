/*
 * Sets up a scene with a working audio manager whose calls can be checked afterwards.
 * RecordingAudioManager notes the arguments of selected calls and then passes them to the real
 * manager, so sounds exist and play as usual. SceneAudioTest builds a headless project, adds one
 * clip and one mixer as memory assets, and offers Source to create entities and SoundOf to find
 * their sounds. Its parts depend on each other, so they are taken down in reverse order.
 */
#pragma once

#include "AudioTestSupport.h"

#include "Audio/AudioClip.h"
#include "Audio/AudioComponents.h"
#include "Core/Timestep.h"
#include "Core/UUIDSet.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Files/VFS.h"
#include "support/HeadlessProject.h"

#include <gtest/gtest.h>

#include <optional>
#include <unordered_map>

namespace Zelvane::Testing {

// The real manager on a lockstep engine, with the scene's calls written down.
class RecordingAudioManager : public AudioManager
{
public:
	// Registers itself as the global instance, through which code without a pointer to it reaches
	// the manager. Only one should live at a time, as the destructor clears the instance whichever
	// object is set.
	RecordingAudioManager() : AudioManager(LockstepConfig()) { AudioManager::SetInstance(this); }
	~RecordingAudioManager() override { AudioManager::SetInstance(nullptr); }

	struct BinauralCall { uint64_t Entity; bool Want3D; AudioNode* Output; };
	struct ListenerCall { glm::vec3 Position, Direction, Up, Velocity; };

	Ref<Sound> CreateSource(uint64_t entityID, const std::string& path, uint8_t loadMode, AudioNode* output) override
	{
		// Noted before the real call, so a creation that fails is counted too.
		Created.push_back(entityID);
		return AudioManager::CreateSource(entityID, path, loadMode, output);
	}
	void RemoveSource(uint64_t entityID) override
	{
		Removed.push_back(entityID);
		AudioManager::RemoveSource(entityID);
	}
	void DestroySourcesExcept(const UUIDSet& keep) override
	{
		Kept.push_back(keep);
		AudioManager::DestroySourcesExcept(keep);
	}
	void SetListener(const glm::vec3& p, const glm::vec3& d, const glm::vec3& u, const glm::vec3& v) override
	{
		Listener.push_back({ p, d, u, v });
		AudioManager::SetListener(p, d, u, v);
	}
	void SetSourceBinaural(uint64_t entityID, bool want3D, AudioNode* output) override
	{
		Binaural.push_back({ entityID, want3D, output });
		AudioManager::SetSourceBinaural(entityID, want3D, output);
	}
	void SetSourceBinauralDirection(uint64_t entityID, const glm::vec3& direction) override
	{
		// Keeps just the latest direction for each entity, unlike the lists, which grow with every
		// call.
		Directions[entityID] = direction;
		AudioManager::SetSourceBinauralDirection(entityID, direction);
	}

	std::vector<uint64_t> Created, Removed;
	std::vector<UUIDSet> Kept;
	std::vector<ListenerCall> Listener;
	std::vector<BinauralCall> Binaural;
	std::unordered_map<uint64_t, glm::vec3> Directions;
};

// Fixed handles that tests can pass directly; any other number, such as 777, names no asset here.
constexpr AssetHandle ClipHandle = 501;
constexpr AssetHandle MixerHandle = 502;

class SceneAudioTest : public AudioRenderTest
{
protected:
	void SetUp() override
	{
		AudioRenderTest::SetUp();
		// Written after the base SetUp, which provides the scratch folder the clip's path points
		// into.
		WriteSine("tone.wav", 440.0f, 1.0f);
		// A windowless runtime application, so the project gets a runtime asset manager.
		VFS::Initialize();
		m_Project.emplace();
		Ref<AssetManagerBase> assets = Project::GetAssetManager();
		// Stops SetUp before the assets are added, as both need the manager.
		ASSERT_TRUE(assets);
		Ref<AudioClip> clip = Ref<AudioClip>::Create();
		clip->Handle = ClipHandle;
		clip->FilePath = (Folder() / "tone.wav").string();
		assets->AddMemoryAsset(clip);
		Ref<AudioMixer> mixer = Ref<AudioMixer>::Create();
		mixer->Handle = MixerHandle;
		AudioMixerGroup music = MakeDefaultMixerGroup();
		// Tests refer to this group by its ID, 7, in parameters and snapshots.
		music.ID = 7;
		mixer->Groups = { music };
		assets->AddMemoryAsset(mixer);
		// Separate from the base class's m_Manager, which stays empty unless a test calls Manager.
		m_Audio = std::make_unique<RecordingAudioManager>();
		m_Scene = Ref<Scene>::Create();
	}
	void TearDown() override
	{
		// The scene goes first, while the audio manager and the project still exist for whatever
		// its destruction calls.
		m_Scene = nullptr;
		m_Audio.reset();
		m_Project.reset();
		AudioRenderTest::TearDown();
	}

	Entity Source(uint64_t id, const AudioSourceComponent& settings = {})
	{
		Entity entity = m_Scene->CreateEntityWithId(UUID(id));
		AudioSourceComponent& source = entity.AddComponent<AudioSourceComponent>(settings);
		// A test that gives no clip gets the tone. An explicit handle is kept, even one that is no
		// clip, but a source without any clip can't be made this way.
		if (source.Clip == 0)
			source.Clip = ClipHandle;
		return entity;
	}
	// The pointer is not owning: it is valid until the manager removes the source, for example
	// after a clip change.
	Sound* SoundOf(uint64_t id) const { return m_Audio->FindSource(id); }
	// Returns the live component, so a test's changes reach the scene directly, without going
	// through a setter.
	static AudioSourceComponent& Settings(Entity entity) { return entity.GetComponent<AudioSourceComponent>(); }

	std::optional<HeadlessProject> m_Project;
	std::unique_ptr<RecordingAudioManager> m_Audio;
	Ref<Scene> m_Scene;
};

}
