#pragma once

#include "Window/Layer.h"
#include "Core/Ref.h"
#include "Scene/Registry/EntityId.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <filesystem>
#include <string>

namespace Zelvane {
class CommandBuffer;
class Framebuffer;
class RenderPass;
class Scene;
}

// The player's game layer: loads the project and its start scene on attach, and runs one game
// frame per update into three offscreen targets that the GUI step shows in a full-window view.
class RuntimeLayer : public Zelvane::Layer
{
public:
	// Idle loader frames waited after a scene-load request before the switch.
	static constexpr int32_t SceneSwitchFrames = 2;

	RuntimeLayer();
	~RuntimeLayer() override;

	void OnAttach() override;
	void OnUpdate(Zelvane::Timestep ts) override;
	void OnImGuiRender() override;

	void LoadProject(const std::filesystem::path& path);
	// The first scene; a failed read leaves no scene.
	void LoadScene(const std::filesystem::path& path);
	// A switch while running; a failed read keeps the current scene.
	void ChangeScene(const std::string& path);
	void OnSceneLoadRequest(const std::string& path);

	// The entity whose id the targets hold under a pixel of the view (y down from its top edge),
	// the transparent layer first (when there is one); 0xFFFFF outside the view or over no live entity.
	static Zelvane::EntityId PickEntity(Zelvane::Scene& scene, Zelvane::Framebuffer* oit, Zelvane::Framebuffer& viewport,
		const glm::vec2& mouseInView, const glm::vec2& viewSize);

	const Zelvane::Ref<Zelvane::Scene>& GetActiveScene() const { return m_ActiveScene; }
	const Zelvane::Ref<Zelvane::Framebuffer>& GetViewportFramebuffer() const { return m_ViewportFramebuffer; }
	const Zelvane::Ref<Zelvane::Framebuffer>& GetPostFramebuffer() const { return m_PostFramebuffer; }
	// Null until a frame draws something transparent.
	const Zelvane::Ref<Zelvane::Framebuffer>& GetOITFramebuffer() const { return m_OITFramebuffer; }
	const std::string& GetPendingScenePath() const { return m_PendingScenePath; }
	glm::vec2 GetViewportSize() const { return m_ViewportSize; }
	// The content region of the view in screen pixels: min x, min y, max x, max y.
	void SetViewportBounds(const glm::vec4& bounds);

private:
	void CreateViewTargets();
	void ResizeTargetsToView();
	void CreateRenderPasses();
	void CreateTransparencyTarget();
	void RenderFrame();
	// Bloom, then the post pass begun and the tone map drawn in it; the caller ends the pass.
	void BeginPostProcessing(Zelvane::CommandBuffer& commands, const Zelvane::Ref<Zelvane::RenderPass>& postPass);
	void UpdatePointer();
	void UpdateTyping();

	// What the last read of the id targets was made for.
	struct PickState
	{
		glm::vec2 Position = glm::vec2(-1.0f);
		glm::vec2 ViewSize = glm::vec2(0.0f);
		const Zelvane::Scene* Scene = nullptr;
		bool Down = false;
		bool operator==(const PickState&) const = default;
	};

	Zelvane::Ref<Zelvane::Framebuffer> m_ViewportFramebuffer;
	Zelvane::Ref<Zelvane::RenderPass> m_ViewportRenderPass;
	Zelvane::Ref<Zelvane::CommandBuffer> m_CommandBuffer;
	Zelvane::Ref<Zelvane::Framebuffer> m_PostFramebuffer;
	Zelvane::Ref<Zelvane::RenderPass> m_PostRenderPass;
	Zelvane::Ref<Zelvane::RenderPass> m_PostClearRenderPass; // for a target not yet written
	Zelvane::Ref<Zelvane::Framebuffer> m_OITFramebuffer;
	Zelvane::Ref<Zelvane::RenderPass> m_OITRenderPass;
	// The transparent pass into layers that already hold their clear values: it clears nothing.
	Zelvane::Ref<Zelvane::RenderPass> m_OITKeepRenderPass;
	Zelvane::Ref<Zelvane::Scene> m_ActiveScene;
	glm::vec2 m_ViewportSize = glm::vec2(0.0f);
	glm::vec4 m_ViewportBounds = glm::vec4(0.0f);
	std::string m_PendingScenePath;
	int32_t m_SceneSwitchDelay = 0;
	PickState m_LastPick;
	// The transparency target holds only what its pass clears it to: nothing drew into it since.
	bool m_OITHoldsClearValues = false;
	// The post target was written by a tone map since it was made or resized.
	bool m_PostWritten = false;
};
