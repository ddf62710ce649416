#include "RuntimeLayer.h"
#include "GameWindowFrame.h"

#include "App/Application.h"
#include "AssetManager/AsyncAssetLoader.h"
#include "Scene/Scene.h"
#include "Scene/SceneSerializer.h"
#include "SceneDrawing/SceneRenderer.h"
#include "Project/Project.h"
#include "Renderer/CommandBuffer.h"
#include "Renderer/Framebuffer.h"
#include "Renderer/RenderPass.h"
#include "Renderer/RendererCapabilities.h"
#include "Renderer2D/Renderer2D.h"
#include "Renderer3D/Renderer3D.h"
#include "Renderer3D/Renderer3DData.h"
#include "Scripting/ScriptEngine.h"
#include "Utils/StringUtils.h"
#include "Window/InputManager.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Zelvane;

namespace {
	// Without a window size to go by (no window yet, or a minimised one).
	constexpr uint32_t StartWidth = 1280;
	constexpr uint32_t StartHeight = 720;

	Ref<Framebuffer> CreateTarget(uint32_t width, uint32_t height, std::vector<FramebufferTextureFormat> attachments)
	{
		FramebufferSpecification specification;
		specification.Width = width;
		specification.Height = height;
		specification.Attachments = std::move(attachments);
		return Framebuffer::Create(specification);
	}

	Ref<RenderPass> CreatePass(const Ref<Framebuffer>& target, const glm::vec4& clearColor, bool clearDepth,
		std::vector<glm::vec4> attachmentClears, const char* name, bool clearColors = true)
	{
		RenderPassSpecification specification;
		specification.TargetFramebuffer = target;
		specification.ClearColor = clearColor;
		specification.ClearColorAttachments = clearColors;
		specification.ClearDepthAttachment = clearDepth;
		specification.AttachmentClearColors = std::move(attachmentClears);
		specification.DebugName = name;
		return RenderPass::Create(specification);
	}

	bool ReadSceneFile(const Ref<Scene>& scene, const std::string& path)
	{
		SceneSerializer serializer(scene);
		return serializer.Deserialize(path);
	}

	TextEditKey EditKeyOf(KeyCode key)
	{
		switch (key)
		{
		case Key::Backspace: return TextEditKey::Backspace;
		case Key::Delete: return TextEditKey::Delete;
		case Key::Left: return TextEditKey::Left;
		case Key::Right: return TextEditKey::Right;
		case Key::Home: return TextEditKey::Home;
		case Key::End: return TextEditKey::End;
		case Key::Enter:
		case Key::KPEnter: return TextEditKey::Submit;
		default: return TextEditKey::None;
		}
	}

	// The back end's copy of a target to the screen, when the GUI image of it would be drawn at
	// its own size, one to one, on whole pixels; else null.
	auto ScreenCopyFor(const Framebuffer* target, const ImVec2& position, const ImVec2& size)
	{
		const GuiBackend* gui = GetRendererCapabilities().Gui;
		if (!gui || !gui->CopyTargetToScreen || !target)
			return decltype(gui->CopyTargetToScreen)(nullptr);
		const FramebufferSpecification& own = target->GetSpecification();
		const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
		const bool oneToOne = scale.x == 1.0f && scale.y == 1.0f && size.x == float(own.Width) && size.y == float(own.Height)
			&& position.x == std::floor(position.x) && position.y == std::floor(position.y);
		return oneToOne ? gui->CopyTargetToScreen : nullptr;
	}

	// The id at a pixel when it names a live entity of the registry (same index and version).
	EntityId LiveEntity(const EntityRegistry& registry, int value)
	{
		if (value < 0)
			return NullEntity;
		const EntityId id = EntityId(value);
		return registry.Valid(id) ? id : NullEntity;
	}
}

RuntimeLayer::RuntimeLayer() : Layer("Layer") {}
RuntimeLayer::~RuntimeLayer() = default;

void RuntimeLayer::OnAttach()
{
	// The view fills the window, so the targets start at its size: made once, not made again at the
	// first frame (a CPU rasteriser clears every new target's memory).
	uint32_t width = StartWidth, height = StartHeight;
	if (Application* application = Application::TryGet(); application && application->HasWindow())
	{
		const auto [windowWidth, windowHeight] = application->GetWindow().GetSize();
		if (windowWidth > 0 && windowHeight > 0)
			width = windowWidth, height = windowHeight;
	}
	m_ViewportSize = { float(width), float(height) };
	LoadProject("gameproj");
	// Without a project the view still shows the cleared picture.
	CreateViewTargets();
}

void RuntimeLayer::CreateViewTargets()
{
	using enum FramebufferTextureFormat;
	if (m_ViewportFramebuffer)
		return;
	const uint32_t width = uint32_t(m_ViewportSize.x), height = uint32_t(m_ViewportSize.y);
	m_ViewportFramebuffer = CreateTarget(width, height, { RGBA16F, RED_INTEGER, DEPTH32F });
	m_PostFramebuffer = CreateTarget(width, height, { RGBA16F, RED_INTEGER });
	// The transparency target waits for the first frame that draws something transparent.
	CreateRenderPasses();

	// Where the device runs recorded work on a thread of its own, the post-processing runs once on
	// the new targets while the scene starts, so that its draw states are compiled there and not at
	// the first present; the first frame rewrites everything it writes.
	if (const auto submitAhead = GetRendererCapabilities().SubmitAhead)
		submitAhead(
			[](void* context) {
				auto& layer = *static_cast<RuntimeLayer*>(context);
				const Ref<CommandBuffer>& commands = Renderer3D::GetData().MainCommandBuffer;
				if (!commands)
					return;
				layer.BeginPostProcessing(*commands, layer.m_PostRenderPass);
				commands->EndRenderPass();
			},
			this);
}

void RuntimeLayer::LoadProject(const std::filesystem::path& path)
{
	Ref<Project> project = Project::Load(path);
	if (!project)
	{
		// A host started ahead for the project is not left to start on its own (it sets signal handlers).
		ScriptEngine::Shutdown();
		return;
	}
	// The game assembly is named after the game, whatever the project file's "ScriptModule" says.
	project->GetConfig().ScriptModulePath = project->GetConfig().Name + ".dll";
	ScriptEngine::Init(Application::Get().GetScriptEngineConfig());
	Application::Get().SetSceneLoadHandler([this](const std::string& scenePath) { OnSceneLoadRequest(scenePath); });

	const std::filesystem::path startScene = project->GetConfig().StartScene;
	if (startScene.empty())
		Application::Get().Close();
	else
		LoadScene(startScene);
}

void RuntimeLayer::LoadScene(const std::filesystem::path& path)
{
	Ref<Scene> scene = Ref<Scene>::Create();
	scene->OnViewportResize(uint32_t(m_ViewportSize.x), uint32_t(m_ViewportSize.y));
	if (!ReadSceneFile(scene, Utils::ForwardSlashes(path.string())))
		return;
	// Made while the script host may still be loading the game's assemblies on its own thread,
	// which the scene's start waits for: a CPU rasteriser fills new targets' memory on this one.
	CreateViewTargets();
	m_ActiveScene = scene;
	ScriptEngine::SetSceneContext(m_ActiveScene);
	m_ActiveScene->OnRuntimeStart(false);
}

void RuntimeLayer::ChangeScene(const std::string& path)
{
	Ref<Scene> scene = Ref<Scene>::Create();
	scene->OnViewportResize(uint32_t(m_ViewportSize.x), uint32_t(m_ViewportSize.y));
	if (!ReadSceneFile(scene, path))
		return;
	if (m_ActiveScene)
	{
		Scene::CarryPersistentEntities(*m_ActiveScene, *scene);
		m_ActiveScene->OnRuntimeStop();
	}
	m_ActiveScene = scene;
	ScriptEngine::SetSceneContext(m_ActiveScene);
	m_ActiveScene->OnRuntimeStart(true);
}

void RuntimeLayer::OnSceneLoadRequest(const std::string& path)
{
	m_PendingScenePath = Utils::ForwardSlashes(path);
	m_SceneSwitchDelay = SceneSwitchFrames;
	AsyncAssetLoader::Reset();
	AsyncAssetLoader::RequestAll(SceneSerializer::ReadDependencies(m_PendingScenePath));
}

void RuntimeLayer::SetViewportBounds(const glm::vec4& bounds)
{
	m_ViewportBounds = bounds;
	m_ViewportSize = { bounds.z - bounds.x, bounds.w - bounds.y };
}

EntityId RuntimeLayer::PickEntity(Scene& scene, Framebuffer* oit, Framebuffer& viewport, const glm::vec2& mouseInView, const glm::vec2& viewSize)
{
	const int width = int(viewSize.x);
	const int height = int(viewSize.y);
	// Range-checked as floats: an absent or far-off pointer (-FLT_MAX, NaN, infinity) has no int.
	const float fx = std::floor(mouseInView.x);
	const float fy = std::floor(mouseInView.y);
	if (!(fx >= 0.0f && fy >= 0.0f && fx < float(width) && fy < float(height)))
		return NullEntity;
	// Framebuffer rows grow upwards: the top row of the view is row height - 1.
	const int x = int(fx);
	const int y = height - 1 - int(fy);
	int value = oit ? oit->ReadPixel(2, x, y) : -1;
	if (value < 0)
		value = viewport.ReadPixel(1, x, y);
	return LiveEntity(scene.Registry, value);
}

void RuntimeLayer::UpdatePointer()
{
	// The buttons and wheel as the input manager sampled them this frame; the position only while
	// the GUI knows where the pointer is over the view.
	PointerState& pointer = m_ActiveScene->UI.Pointer;
	pointer.Down = InputManager::IsMouseButtonDown(0);
	pointer.Pressed = InputManager::IsMouseButtonPressed(0);
	pointer.Released = InputManager::IsMouseButtonReleased(0);
	pointer.Wheel = InputManager::GetMouseScroll().y;

	const glm::vec2 boundsMin(m_ViewportBounds.x, m_ViewportBounds.y);
	const glm::vec2 boundsSize(m_ViewportBounds.z - m_ViewportBounds.x, m_ViewportBounds.w - m_ViewportBounds.y);
	if (boundsSize.x <= 0.0f || boundsSize.y <= 0.0f || !ImGui::GetCurrentContext())
		return;
	if (!ImGui::IsMousePosValid())
	{
		m_ActiveScene->UI.HoveredEntity = NullEntity;
		m_LastPick = {}; // back over the view, the pointer is read again
		return;
	}
	const ImVec2 mouse = ImGui::GetMousePos();
	const glm::vec2 inView = glm::vec2(mouse.x, mouse.y) - boundsMin;
	pointer.Position = inView;
	// A read-back waits for the frame in flight, so the ids are read only when the pointer moved,
	// a button changed, or the view or the scene is new.
	const PickState pick{ inView, boundsSize, m_ActiveScene.Raw(), pointer.Down };
	if (pick == m_LastPick && !pointer.Pressed && !pointer.Released)
		return;
	m_LastPick = pick;
	m_ActiveScene->UI.HoveredEntity = PickEntity(*m_ActiveScene, m_OITFramebuffer.Raw(), *m_ViewportFramebuffer, inView, boundsSize);
}

void RuntimeLayer::UpdateTyping()
{
	// The frame's characters and editing keys, in the order they were typed.
	std::vector<TypedInput>& typing = m_ActiveScene->UI.Typing;
	typing.clear();
	for (const TextInputEntry& entry : InputManager::GetTextInput())
	{
		const TextEditKey key = entry.Character != 0 ? TextEditKey::None : EditKeyOf(entry.Key);
		if (entry.Character != 0 || key != TextEditKey::None)
			typing.push_back({ entry.Character, key });
	}
}

void RuntimeLayer::ResizeTargetsToView()
{
	// Compared as whole pixels: the GUI's fractional sizes would otherwise resize every frame.
	const uint32_t width = uint32_t(std::max(m_ViewportSize.x, 0.0f));
	const uint32_t height = uint32_t(std::max(m_ViewportSize.y, 0.0f));
	const FramebufferSpecification& current = m_ViewportFramebuffer->GetSpecification();
	if (width == 0 || height == 0 || (width == current.Width && height == current.Height))
		return;
	m_ViewportFramebuffer->Resize(width, height);
	m_PostFramebuffer->Resize(width, height);
	m_PostWritten = false;
	if (m_OITFramebuffer)
	{
		m_OITFramebuffer->Resize(width, height);
		m_OITHoldsClearValues = false; // new memory
	}
	if (m_ActiveScene)
		m_ActiveScene->OnViewportResize(width, height);
}

void RuntimeLayer::CreateRenderPasses()
{
	m_ViewportRenderPass = CreatePass(m_ViewportFramebuffer, { 0.1f, 0.1f, 0.1f, 1.0f }, true, {}, "RuntimeViewport");
	// The tone map writes every pixel of both post attachments, so only a fresh target is cleared:
	// a CPU rasteriser's threads first touching new memory inside the tone map's draw contend on
	// the kernel's page locks (seconds on a virtual machine); clearing it later would be a
	// full-screen fill for nothing.
	m_PostClearRenderPass = CreatePass(m_PostFramebuffer, { 0.0f, 0.0f, 0.0f, 1.0f }, false, {}, "RuntimePost");
	m_PostRenderPass = CreatePass(m_PostFramebuffer, { 0.0f, 0.0f, 0.0f, 1.0f }, false, {}, "RuntimePost", false);
	m_CommandBuffer = CommandBuffer::Create();
}

void RuntimeLayer::CreateTransparencyTarget()
{
	using enum FramebufferTextureFormat;
	const FramebufferSpecification& size = m_ViewportFramebuffer->GetSpecification();
	m_OITFramebuffer = CreateTarget(size.Width, size.Height, { RGBA16F, RGBA16F, RED_INTEGER });
	m_OITRenderPass = CreatePass(m_OITFramebuffer, { 0.0f, 0.0f, 0.0f, 1.0f }, false, { glm::vec4(0.0f), glm::vec4(1.0f) }, "RuntimeOIT");
	m_OITKeepRenderPass = CreatePass(m_OITFramebuffer, { 0.0f, 0.0f, 0.0f, 1.0f }, false, {}, "RuntimeOIT", false);
	m_OITHoldsClearValues = false;
}

void RuntimeLayer::OnUpdate(Timestep ts)
{
	if (!m_PendingScenePath.empty() && AsyncAssetLoader::GetPendingCount() == 0)
	{
		if (m_SceneSwitchDelay > 0)
			--m_SceneSwitchDelay;
		else
		{
			// Taken out first: the new scene's start may ask for the next one.
			const std::string path = std::exchange(m_PendingScenePath, std::string());
			ChangeScene(path);
		}
	}

	if (!m_ViewportFramebuffer)
		return;
	ResizeTargetsToView();
	Renderer2D::ResetStats();

	if (m_ActiveScene)
	{
		UpdatePointer();
		UpdateTyping();
		m_ActiveScene->UpdateScene(ts, SceneUpdateFlags::All);
		glm::mat4 viewProjection;
		if (m_ActiveScene->GetPrimaryCameraViewProjection(viewProjection))
			SceneRenderer::RenderShadowMaps(*m_ActiveScene, viewProjection);
	}

	if (m_CommandBuffer)
		RenderFrame();
}

void RuntimeLayer::RenderFrame()
{
	CommandBuffer& commands = *m_CommandBuffer;
	const FramebufferSpecification& size = m_ViewportFramebuffer->GetSpecification();
	if (m_ActiveScene)
		SceneRenderer::RenderToRenderTextures(*m_ActiveScene, m_CommandBuffer, size.Width, size.Height);

	commands.BeginRenderPass(m_ViewportRenderPass);
	m_ViewportFramebuffer->ClearAttachment(1, -1);
	if (m_ActiveScene)
		SceneRenderer::OnRenderRuntime(*m_ActiveScene);
	commands.EndRenderPass();

	// Layers that nothing drew into since their last clear are not cleared again: in a scene
	// without transparency the clears would cost two full-screen fills a frame on a CPU rasteriser.
	Renderer3D::SetViewportTarget(m_ViewportFramebuffer);
	const bool transparent = m_ActiveScene && SceneRenderer::CollectTransparent(*m_ActiveScene);
	if (transparent && !m_OITFramebuffer)
		CreateTransparencyTarget();
	if (m_OITFramebuffer)
	{
		if (m_OITHoldsClearValues)
			commands.BeginRenderPass(m_OITKeepRenderPass);
		else
		{
			commands.BeginRenderPass(m_OITRenderPass);
			m_OITFramebuffer->ClearAttachment(2, -1);
		}
		if (transparent)
			SceneRenderer::SubmitTransparent(*m_ActiveScene);
		m_OITHoldsClearValues = !Renderer3D::GetData().TransparentDrawn;
		commands.EndRenderPass();
	}

	BeginPostProcessing(commands, std::exchange(m_PostWritten, true) ? m_PostRenderPass : m_PostClearRenderPass);
	if (m_ActiveScene)
		SceneRenderer::RenderOverlayUI(*m_ActiveScene, uint32_t(m_ViewportSize.x), uint32_t(m_ViewportSize.y));
	commands.EndRenderPass();
}

void RuntimeLayer::BeginPostProcessing(CommandBuffer& commands, const Ref<RenderPass>& postPass)
{
	Renderer3D::RenderBloom(m_ViewportFramebuffer);
	commands.BeginRenderPass(postPass);
	Renderer3D::DrawTonemap(m_ViewportFramebuffer, m_OITFramebuffer, false, true);
}

void RuntimeLayer::OnImGuiRender()
{
	const ImGuiViewport* viewport = ImGui::GetMainViewport();
	ImGui::SetNextWindowPos(viewport->Pos);
	ImGui::SetNextWindowSize(viewport->Size);
	ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
	ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
	ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));

	void* nativeWindow = Application::Get().GetWindow().GetNativeWindow();
	const bool maximized = GameWindowFrame::IsMaximized(nativeWindow);
	// The picture covers the whole window, so where it is copied straight to the screen the
	// window's background under it is not drawn either.
	const auto screenCopy = ScreenCopyFor(m_PostFramebuffer.Raw(), viewport->Pos, viewport->Size);
	ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove
		| ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNavFocus;
	if (screenCopy)
		flags |= ImGuiWindowFlags_NoBackground;
	ImGui::Begin("GameWindow", nullptr, flags);

	if (!maximized)
		GameWindowFrame::DrawBorderAndResize(nativeWindow);

	const ImVec2 position = ImGui::GetWindowPos();
	const ImVec2 contentMin = ImGui::GetWindowContentRegionMin();
	const ImVec2 contentMax = ImGui::GetWindowContentRegionMax();
	m_ViewportBounds = { position.x + contentMin.x, position.y + contentMin.y, position.x + contentMax.x, position.y + contentMax.y };
	const ImVec2 available = ImGui::GetContentRegionAvail();
	m_ViewportSize = { available.x, available.y };

	const ImVec2 imageMin(m_ViewportBounds.x, m_ViewportBounds.y);
	if (screenCopy && ScreenCopyFor(m_PostFramebuffer.Raw(), imageMin, available) == screenCopy)
	{
		// In the draw list's order: what the GUI drew before the image lies under the picture, as
		// it did under the image.
		ImDrawList* drawList = ImGui::GetWindowDrawList();
		drawList->PushClipRect(imageMin, ImVec2(imageMin.x + available.x, imageMin.y + available.y));
		drawList->AddCallback(screenCopy, m_PostFramebuffer.Raw());
		drawList->PopClipRect();
		ImGui::Dummy(available);
	}
	else if (m_PostFramebuffer)
	{
		const auto texture = reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(m_PostFramebuffer->GetColorAttachmentRendererID(0)));
		ImGui::Image(texture, available, ImVec2(0.0f, 1.0f), ImVec2(1.0f, 0.0f));
	}

	ImGui::End();
	ImGui::PopStyleVar(3);
}
