/*
 * Drives the player's layer one update at a time over a fake window and a GL context, and checks
 * project loading, delayed scene switches, target sizes, picking and the clearing of the
 * transparency layers. A test writes its project and scenes first, because attaching the layer
 * loads them at once, then steps frames and looks at the layer's scene and framebuffers. Scene
 * requests go through the handler that the layer installs in the application. Tests of single
 * pixels write ids into the attachments between frames, relying on an update that picks before it
 * draws.
 */
#include "App/FakeWindow.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "support/ScriptFixtureGame.h"

#include "RuntimeLayer.h"

#include "App/Application.h"
#include "Content/BuiltInMeshes.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Scene/SceneEvents.h"
#include "Scene/SceneSerializer.h"
#include "Project/Project.h"
#include "Scripting/ScriptEngine.h"
#include "Renderer/Framebuffer.h"
#include "Renderer3D/Renderer3D.h"
#include "Renderer3D/Renderer3DData.h"

#include <imgui.h>

#include <epoxy/gl.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <fstream>

using namespace Zelvane;
using Zelvane::Testing::LogCapture;

namespace {
	namespace fs = std::filesystem;

	void WriteText(const fs::path& path, const std::string& text)
	{
		// A bare name such as "gameproj" has no parent folder to make.
		if (path.has_parent_path())
			fs::create_directories(path.parent_path());
		// The temporary stream is closed at the end of the statement, so the whole text is on disk
		// before the layer reads it.
		std::ofstream(path) << text;
	}

	// A scene file with one named entity, written by the engine's own scene writer.
	void WriteScene(const std::string& path, const std::string& entityName)
	{
		Ref<Scene> scene = Ref<Scene>::Create();
		scene->CreateEntity(entityName);
		fs::create_directories(fs::path(path).parent_path());
		SceneSerializer(scene).Serialize(path);
	}

	// The player's application over a window without a platform, in a scratch folder holding the
	// engine's shaders and the script host's assemblies; the layer is attached by each test.
	class RuntimeLayerTest : public Zelvane::Testing::WithGLContext<Zelvane::Testing::ScratchFolderTest>
	{
	protected:
		void SetUp() override
		{
			// Comes first: the relative paths below are meant for the scratch folder that the base
			// class sets up.
			WithGLContext::SetUp();
			const fs::path output = ZELVANE_OUTPUT_DIR;
			fs::create_directories("Assets");
			fs::copy(output / "Assets/Shaders", "Assets/Shaders", fs::copy_options::recursive);
			Testing::CopyScriptHost(output);

			// The factory has to be in place before the application is built, as that is when the
			// window is made.
			Window::SetFactory([](const WindowProps&) { return std::unique_ptr<Window>(new FakeWindow(nullptr, nullptr)); });
			ApplicationSpecification specification;
			specification.IsRuntime = true;
			specification.ScriptEngineConfig.CoreAssemblyPath = "ZelvaneScriptBridge.dll";
			m_Application = std::make_unique<Application>(specification);
		}
		// The application goes first, while the GL context still exists for the layer's
		// framebuffers to be released in. m_Layer dangles from then on.
		void TearDown() override
		{
			m_Application.reset(); // with the layer stack, the layer and its scene
			Window::SetFactory(nullptr);
			WithGLContext::TearDown();
		}

		// Loads the project and the start scene, so their files must be written before this call.
		// The application owns the layer and deletes it with its layer stack; m_Layer is a
		// borrowed pointer.
		RuntimeLayer& Attach()
		{
			m_Layer = new RuntimeLayer();
			m_Application->PushLayer(m_Layer); // attaches it
			return *m_Layer;
		}

		// Updates this layer alone with a fixed step. The application's own loop does not run, so
		// a test decides exactly how many frames pass, even after the application was closed.
		void Frame() { m_Layer->OnUpdate(Timestep{ 1.0f / 60.0f, 0.0f }); }

		// A camera at z = -5 facing +z and a half-transparent unit cube at `at`.
		static Entity AddCameraAndTransparentPane(Scene& scene, const glm::vec3& at)
		{
			Entity camera = scene.CreateEntity("Camera");
			camera.AddComponent<CameraComponent>().Camera.ProjectionType = 0;
			camera.GetComponent<TransformComponent>().Translation = { 0.0f, 0.0f, -5.0f };
			Entity pane = scene.CreateEntity("Pane");
			auto& mesh = pane.AddComponent<MeshComponent>();
			mesh.MeshRef = Ref<Mesh>::Create(CreateCubeMeshSource(glm::vec3(1.0f)));
			mesh.BaseMaterial.Albedo.a = 0.5f;
			pane.GetComponent<TransformComponent>().Translation = at;
			return pane;
		}

		// Tells the scenes apart by the one named entity that WriteScene put into each. The first
		// match wins, so a scene holding both A and B would be reported as A.
		std::string ActiveSceneEntity() const
		{
			const Ref<Scene>& scene = m_Layer->GetActiveScene();
			if (!scene)
				return "(none)";
			for (const char* name : { "A", "B", "C" })
				if (scene->GetEntityByName(name))
					return name;
			return "?";
		}

		void WriteProject(const std::string& startScene)
		{
			// The script module differs from the title on purpose: the layer is expected to use
			// the title's name instead. An empty start scene leaves the whole key out.
			WriteText("gameproj", "Project:\n  Title: Switcher\n  ScriptModule: Ignored.dll\n  AssetDirectory: Assets\n"
				+ (startScene.empty() ? std::string() : "  StartScene: " + startScene + "\n"));
		}

		std::unique_ptr<Application> m_Application;
		RuntimeLayer* m_Layer = nullptr;
	};

	// Writes one id into a pixel of an integer attachment.
	void SetPixel(Framebuffer& framebuffer, uint32_t attachment, int x, int y, int value)
	{
		// Clears a region of one pixel without binding the texture or drawing. GL counts rows from
		// the bottom, so a caller working from a pointer position has to flip y first.
		glClearTexSubImage(uint32_t(framebuffer.GetColorAttachmentRendererID(attachment)), 0, x, y, 0, 1, 1, 1, GL_RED_INTEGER, GL_INT, &value);
	}
}

TEST_F(RuntimeLayerTest, ProjectThatFailsToLoadLeavesThePlayerRunningWithAnEmptyView)
{
	// Must exist before the layer is attached, because the failure is logged during the attach.
	LogCapture core(Log::GetCoreLogger());
	RuntimeLayer& layer = Attach();
	EXPECT_TRUE(core.Contains("Failed to load the project file 'gameproj': file not found or empty"));
	EXPECT_TRUE(m_Application->IsRunning());
	EXPECT_EQ(layer.GetActiveScene(), nullptr);
	EXPECT_FALSE(m_Application->GetSceneLoadHandler()) << "no handler without a project";

	Frame();
	// The cleared view (0.1 grey) through the default tone map (ACES).
	const float x = 0.1f;
	// For 0.1 this is 0.0281 / 0.2233, about 0.126. The raw grey would miss it by more than the
	// tolerance of 0.01, so the check proves that the tone map ran.
	const float expected = (x * (2.51f * x + 0.03f)) / (x * (2.43f * x + 0.59f) + 0.14f);
	const glm::vec4 pixel = layer.GetPostFramebuffer()->ReadPixelFloat(0, 640, 360);
	EXPECT_NEAR(pixel.r, expected, 0.01f);
	EXPECT_NEAR(pixel.b, expected, 0.01f);
}

TEST_F(RuntimeLayerTest, AStartSceneThatCannotBeReadStillGetsTheTargetsAtTheWindowsSize)
{
	WriteProject("Scenes/Missing.zelvane");
	RuntimeLayer& layer = Attach();
	EXPECT_EQ(layer.GetActiveScene(), nullptr);
	// The size must come from the window here, since no scene was loaded that could have set it.
	for (const auto& target : { layer.GetViewportFramebuffer(), layer.GetPostFramebuffer() })
	{
		ASSERT_TRUE(target);
		EXPECT_EQ(target->GetSpecification().Width, 1600u);
		EXPECT_EQ(target->GetSpecification().Height, 900u);
	}
	Frame();
	// A loose bound: the tone-mapped grey is about 0.126, while a target that was not drawn would
	// stay black.
	EXPECT_GT(layer.GetPostFramebuffer()->ReadPixelFloat(0, 800, 450).g, 0.05f) << "the cleared view";
}

TEST_F(RuntimeLayerTest, ProjectWithoutAStartSceneClosesBeforeTheFirstFrame)
{
	WriteProject("");
	Attach();
	EXPECT_FALSE(m_Application->IsRunning());
	EXPECT_EQ(m_Layer->GetActiveScene(), nullptr);
	// The project itself loaded, so the handler is installed, unlike after a failed project load.
	EXPECT_TRUE(m_Application->GetSceneLoadHandler());
}

TEST_F(RuntimeLayerTest, StartSceneLoadsAndRunsAndTheAssemblyIsNamedAfterTheGame)
{
	WriteScene("Assets/Scenes/A.zelvane", "A");
	// Backslashes in the project file must still find the scene written with forward slashes.
	WriteProject("Assets\\Scenes\\A.zelvane");
	Attach();
	EXPECT_TRUE(m_Application->IsRunning());
	ASSERT_EQ(ActiveSceneEntity(), "A");
	EXPECT_TRUE(m_Layer->GetActiveScene()->IsRunning);
	// Built from the title "Switcher"; the project's own "Ignored.dll" is not used.
	EXPECT_EQ(Project::GetActive()->GetConfig().ScriptModulePath, "Switcher.dll");
	EXPECT_EQ(ScriptEngine::GetSceneContext(), m_Layer->GetActiveScene());
	EXPECT_EQ(m_Layer->GetActiveScene()->ViewportWidth, 1600u) << "the window's width";
}

TEST_F(RuntimeLayerTest, SceneSwitchHappensOnTheThirdIdleFrameAndALaterRequestRestartsIt)
{
	WriteScene("Scenes/A.zelvane", "A");
	WriteScene("Scenes/B.zelvane", "B");
	WriteScene("Scenes/C.zelvane", "C");
	WriteProject("Scenes/A.zelvane");
	Attach();
	// This reference keeps the old scene alive past the switch, so that its stopped state can be
	// read at the end.
	const Ref<Scene> first = m_Layer->GetActiveScene();

	// The handler only stores the path, with its slashes turned forward; the switch itself waits
	// for later frames.
	m_Application->GetSceneLoadHandler()("Scenes\\B.zelvane");
	EXPECT_EQ(m_Layer->GetPendingScenePath(), "Scenes/B.zelvane");
	Frame();
	// B has waited one frame by now. If the delay were not restarted, C would already be loaded
	// after the two frames that follow.
	m_Application->GetSceneLoadHandler()("Scenes/C.zelvane"); // replaces B and restarts the delay
	Frame();
	Frame();
	EXPECT_EQ(ActiveSceneEntity(), "A") << "two idle frames after the last request";
	Frame();
	EXPECT_EQ(ActiveSceneEntity(), "C");
	EXPECT_TRUE(m_Layer->GetPendingScenePath().empty());
	EXPECT_FALSE(first->IsRunning) << "the old scene was stopped";
	EXPECT_TRUE(m_Layer->GetActiveScene()->IsRunning);
	EXPECT_EQ(ScriptEngine::GetSceneContext(), m_Layer->GetActiveScene());
}

namespace {
	// Asks for a scene from inside the start of the scene that holds the named entity, as a
	// script's creation method or a start handler would.
	class RequestOnStart : public Layer
	{
	public:
		RequestOnStart(Application& application, std::string when, std::string next)
			: m_Application(application), m_When(std::move(when)), m_Next(std::move(next)) {}
		void OnEvent(Event& event) override
		{
			EventDispatcher(event).Dispatch<SceneStartEvent>([this](SceneStartEvent& start) {
				// The condition keeps the request to one scene: C has no entity of that name, so
				// its start does not ask again.
				if (start.GetScene()->GetEntityByName(m_When))
					m_Application.GetSceneLoadHandler()(m_Next);
				// Leaves the event unhandled, so other layers still see the start.
				return false;
			});
		}

	private:
		// The application owns this layer and so outlives the reference.
		Application& m_Application;
		std::string m_When, m_Next;
	};
}

TEST_F(RuntimeLayerTest, ARequestMadeWhileTheNewSceneStartsIsKeptAndHonouredOnItsOwnDelay)
{
	WriteScene("Scenes/A.zelvane", "A");
	WriteScene("Scenes/B.zelvane", "B");
	WriteScene("Scenes/C.zelvane", "C");
	WriteProject("Scenes/A.zelvane");
	// Pushed before the player's layer, so it is listening from the first start. Scene A does not
	// match, and the handler, which exists only after the attach, is first called when B starts.
	m_Application->PushLayer(new RequestOnStart(*m_Application, "B", "Scenes/C.zelvane"));
	Attach();

	m_Application->GetSceneLoadHandler()("Scenes/B.zelvane");
	// The third frame switches to B, and C is requested from inside that very update.
	for (int frame = 0; frame < 3; ++frame)
		Frame();
	ASSERT_EQ(ActiveSceneEntity(), "B");
	// The layer has to take B's path out before it starts B; emptying the pending path afterwards
	// would throw C away.
	EXPECT_EQ(m_Layer->GetPendingScenePath(), "Scenes/C.zelvane") << "the start's request survives the switch";
	// The frame that performed the switch does not count towards C's delay, which needs three
	// frames of its own.
	Frame();
	Frame();
	EXPECT_EQ(ActiveSceneEntity(), "B") << "two idle frames of its own";
	Frame();
	EXPECT_EQ(ActiveSceneEntity(), "C");
	EXPECT_TRUE(m_Layer->GetPendingScenePath().empty());
}

// Neither a missing scene nor a damaged one ends the running scene, or takes its script values.
TEST_F(RuntimeLayerTest, FailedSwitchKeepsTheRunningScene)
{
	// Written by hand to fix the entity id at 5, under which the script values are looked up
	// below.
	WriteText("Scenes/A.zelvane", "Scene: A\nEntities:\n  - Entity: 5\n    NameComponent: {Name: A}\n"
		"    ScriptComponent:\n      AttachedEntityScripts:\n        - Name: C\n          FieldValues:\n            - {Name: Speed, Type: Int, Value: 3}\n");
	// Entity 6 and its script value are well formed and come before the bad number in entity 7.
	// The load therefore fails after part of the file was read, and the value for entity 6 must
	// not be left behind.
	WriteText("Scenes/Damaged.zelvane", "Scene: B\nEntities:\n  - Entity: 6\n"
		"    ScriptComponent:\n      AttachedEntityScripts:\n        - Name: C\n          FieldValues:\n            - {Name: Speed, Type: Int, Value: 4}\n"
		"  - Entity: 7\n    TransformComponent: {Translation: [1, x, 3]}\n");
	WriteProject("Scenes/A.zelvane");
	Attach();
	const Ref<Scene> first = m_Layer->GetActiveScene();
	ASSERT_EQ(ActiveSceneEntity(), "A");
	// Without this the later checks for kept values could not tell a kept value from one that was
	// never loaded.
	ASSERT_TRUE(ScriptEngine::HasEntityOverrides(5));
	for (const char* next : { "Scenes/Missing.zelvane", "Scenes/Damaged.zelvane" })
	{
		m_Application->GetSceneLoadHandler()(next);
		for (int frame = 0; frame < 3; ++frame)
			Frame();
		EXPECT_EQ(m_Layer->GetActiveScene(), first) << next;
		EXPECT_TRUE(first->IsRunning) << next;
		EXPECT_TRUE(m_Layer->GetPendingScenePath().empty()) << "the request was tried once";
		EXPECT_TRUE(ScriptEngine::HasEntityOverrides(5)) << next;
		// Both files use the same script and field names, so the 3 shows that the damaged scene's
		// 4 did not replace it.
		EXPECT_EQ(ScriptEngine::GetEntityOverrides(5)["C"]["Speed"].Get<int32_t>(), 3) << next;
		EXPECT_FALSE(ScriptEngine::HasEntityOverrides(6)) << next;
	}
}

TEST_F(RuntimeLayerTest, TargetsFollowTheWholePixelSizeOfTheView)
{
	WriteScene("Scenes/A.zelvane", "A");
	WriteProject("Scenes/A.zelvane");
	Attach();
	Frame();

	// The sizes are 640.6 x 360.3 and are cut down to 640 x 360.
	m_Layer->SetViewportBounds({ 10.0f, 20.0f, 650.6f, 380.3f });
	Frame();
	for (const auto& target : { m_Layer->GetViewportFramebuffer(), m_Layer->GetPostFramebuffer() })
	{
		EXPECT_EQ(target->GetSpecification().Width, 640u);
		EXPECT_EQ(target->GetSpecification().Height, 360u);
	}
	EXPECT_EQ(m_Layer->GetActiveScene()->ViewportWidth, 640u);

	// A resize makes new attachments, so an unchanged id shows that none took place.
	const uint64_t attachment = m_Layer->GetViewportFramebuffer()->GetColorAttachmentRendererID(0);
	// Now 640.9 x 360.8, which is still 640 x 360. Comparing the fractional sizes would rebuild
	// the targets for nothing.
	m_Layer->SetViewportBounds({ 10.0f, 20.0f, 650.9f, 380.8f });
	Frame();
	EXPECT_EQ(m_Layer->GetViewportFramebuffer()->GetColorAttachmentRendererID(0), attachment) << "the same whole size resizes nothing";

	// Left and right are equal, so the width is 0 and no valid target could be made from it.
	m_Layer->SetViewportBounds({ 10.0f, 20.0f, 10.0f, 380.0f });
	Frame();
	EXPECT_EQ(m_Layer->GetViewportFramebuffer()->GetSpecification().Width, 640u) << "an empty view leaves the targets";
}

// The transparency target is made by the first frame with something transparent in view, at the
// view's size; it then follows the view and stays when nothing transparent is left.
TEST_F(RuntimeLayerTest, TheTransparencyTargetIsMadeForTheFirstTransparentDrawAndThenFollowsTheView)
{
	WriteScene("Scenes/A.zelvane", "A");
	WriteProject("Scenes/A.zelvane");
	Attach();
	Scene& scene = *m_Layer->GetActiveScene();
	Entity pane = AddCameraAndTransparentPane(scene, { 0.0f, 0.0f, -100.0f }); // behind the camera
	auto& mesh = pane.GetComponent<MeshComponent>();
	const FramebufferSpecification& view = m_Layer->GetViewportFramebuffer()->GetSpecification();
	// Starting the view at the origin makes pointer positions equal to positions within the view.
	m_Layer->SetViewportBounds({ 0.0f, 0.0f, float(view.Width), float(view.Height) });
	ImGui::GetIO().MousePos = ImVec2(float(view.Width) / 2.0f, float(view.Height) / 2.0f);
	Frame();
	ImGui::GetIO().MousePos.x += 1.0f; // each move reads the ids of the frame before
	Frame();
	EXPECT_EQ(m_Layer->GetOITFramebuffer(), nullptr) << "nothing transparent in view";
	EXPECT_EQ(scene.UI.HoveredEntity, NullEntity);

	pane.GetComponent<TransformComponent>().Translation = glm::vec3(0.0f);
	// Draws the pane for the first time. This update picked before it drew, so the pane cannot be
	// hovered until the next frame.
	Frame();
	const Ref<Framebuffer> oit = m_Layer->GetOITFramebuffer();
	ASSERT_NE(oit, nullptr);
	EXPECT_EQ(oit->GetSpecification().Width, view.Width);
	EXPECT_EQ(oit->GetSpecification().Height, view.Height);
	EXPECT_EQ(oit->GetSpecification().Attachments,
		(std::vector<FramebufferTextureFormat>{ FramebufferTextureFormat::RGBA16F, FramebufferTextureFormat::RGBA16F, FramebufferTextureFormat::RED_INTEGER }));
	ImGui::GetIO().MousePos.x += 1.0f;
	Frame();
	EXPECT_EQ(scene.UI.HoveredEntity, pane.GetHandle()) << "picked through the transparent layer";

	m_Layer->SetViewportBounds({ 0.0f, 0.0f, 640.0f, 360.0f });
	Frame();
	// Read through the reference taken before, so the target was resized in place and not
	// replaced.
	EXPECT_EQ(oit->GetSpecification().Width, 640u);
	EXPECT_EQ(oit->GetSpecification().Height, 360u);

	mesh.BaseMaterial.Albedo.a = 1.0f;
	// The view has shrunk, so the pointer goes to its new centre, where the pane is.
	ImGui::GetIO().MousePos = ImVec2(320.0f, 180.0f);
	// The opaque pane now writes its id into the view's own target, while the transparent layer
	// must lose the id it held. The next frame, with the pointer moved, reads the result.
	Frame();
	ImGui::GetIO().MousePos.x += 1.0f;
	Frame();
	EXPECT_EQ(m_Layer->GetOITFramebuffer(), oit) << "kept for the next transparent draw";
	EXPECT_EQ(scene.UI.HoveredEntity, pane.GetHandle()) << "the opaque pane, and no stale transparent id over it";
}

// A read-back waits for the frame in flight: the ids under a pointer that stays where it was are
// not read again (a frame's update picks before it draws, so a pixel written between frames is
// what the next update would read).
TEST_F(RuntimeLayerTest, TheHoveredEntityIsReadAgainOnlyWhenThePointerMoves)
{
	WriteScene("Scenes/A.zelvane", "A");
	WriteProject("Scenes/A.zelvane");
	Attach();
	Scene& scene = *m_Layer->GetActiveScene();
	const EntityId a = scene.GetEntityByName("A").GetHandle();
	const EntityId b = scene.CreateEntity("B").GetHandle();
	const FramebufferSpecification& size = m_Layer->GetViewportFramebuffer()->GetSpecification();
	m_Layer->SetViewportBounds({ 0.0f, 0.0f, float(size.Width), float(size.Height) });
	ImGui::GetIO().MousePos = ImVec2(10.5f, 20.5f);
	// The pointer's y of 20.5 lies in row 20 from the top, which at a height of 900 is GL row 879.
	const int row = int(size.Height) - 1 - 20;
	Frame();

	// Written after one frame's draw and read by the next frame's pick, before that frame draws
	// over it.
	SetPixel(*m_Layer->GetViewportFramebuffer(), 1, 10, row, int(a));
	Frame();
	EXPECT_EQ(scene.UI.HoveredEntity, a);

	SetPixel(*m_Layer->GetViewportFramebuffer(), 1, 10, row, int(b));
	Frame();
	EXPECT_EQ(scene.UI.HoveredEntity, a) << "the pointer stayed: nothing read";

	// Pixel 11 gets its id before the pointer moves there, so the read triggered by the move finds
	// b.
	SetPixel(*m_Layer->GetViewportFramebuffer(), 1, 11, row, int(b));
	ImGui::GetIO().MousePos = ImVec2(11.5f, 20.5f);
	Frame();
	EXPECT_EQ(scene.UI.HoveredEntity, b) << "the pointer moved";

	// The position ImGui reports when there is no mouse.
	ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
	Frame();
	EXPECT_EQ(scene.UI.HoveredEntity, NullEntity) << "the pointer left the window";
	ImGui::GetIO().MousePos = ImVec2(11.5f, 20.5f);
	// Frames since the last write have drawn over the id, so it is written again. The pointer
	// returns to exactly where it was, so leaving must also forget the last position, or this
	// would count as not moved.
	SetPixel(*m_Layer->GetViewportFramebuffer(), 1, 11, row, int(b));
	Frame();
	EXPECT_EQ(scene.UI.HoveredEntity, b) << "back where it left";
}

TEST_F(RuntimeLayerTest, PickingReadsTheTransparentLayerFirstAndTheTopRowOfTheView)
{
	using F = FramebufferTextureFormat;
	Ref<Scene> scene = Ref<Scene>::Create();
	const EntityId opaque = scene->CreateEntity("Opaque").GetHandle();
	const EntityId glass = scene->CreateEntity("Glass").GetHandle();
	const EntityId gone = scene->CreateEntity("Gone").GetHandle();
	// The next entity takes over the freed slot. An id compared by slot alone would accept the
	// stale one as the new entity.
	scene->DestroyEntity(Entity(gone, scene));
	scene->CreateEntity("Reuses the slot");

	auto viewport = Framebuffer::Create({ 4, 3, { F::RGBA16F, F::RED_INTEGER, F::DEPTH32F } });
	auto oit = Framebuffer::Create({ 4, 3, { F::RGBA16F, F::RGBA16F, F::RED_INTEGER } });
	// -1 stands for no entity; both id layers start empty so that only the pixels set below can be
	// hit.
	viewport->ClearAttachment(1, -1);
	oit->ClearAttachment(2, -1);
	// GL row 2 of 3 is the top one, which the pointer reaches with y from 0 up to just under 1.
	SetPixel(*viewport, 1, 0, 2, int(opaque)); // top-left pixel of the view
	SetPixel(*viewport, 1, 1, 0, int(opaque)); // bottom row
	SetPixel(*oit, 2, 1, 0, int(glass));       // in front of it
	SetPixel(*viewport, 1, 3, 1, int(gone));   // a stale id

	const glm::vec2 size(4.0f, 3.0f);
	// The right and bottom edges lie outside: x = 4.0 would be column 4 of a view with columns 0
	// to 3. Positions must be rejected as floats, before the conversion to int: -0.5 would be cut
	// to 0 and hit a pixel, and converting NaN, infinity or 1e30 is undefined.
	const struct { const char* Name; glm::vec2 Mouse; EntityId Expected; } cases[] = {
		{ "top row, y = 0", { 0.2f, 0.0f }, opaque },
		{ "top row, y just below 1", { 0.9f, 0.99f }, opaque },
		{ "bottom row under glass", { 1.5f, 2.5f }, glass },
		{ "empty pixel", { 2.5f, 1.5f }, NullEntity },
		{ "destroyed entity's id", { 3.5f, 1.5f }, NullEntity },
		{ "left of the view", { -0.5f, 0.5f }, NullEntity },
		{ "above the view", { 0.5f, -0.5f }, NullEntity },
		{ "right edge", { 4.0f, 0.5f }, NullEntity },
		{ "bottom edge", { 0.5f, 3.0f }, NullEntity },
		{ "no pointer (-FLT_MAX)", { -FLT_MAX, -FLT_MAX }, NullEntity },
		{ "NaN", { std::nanf(""), std::nanf("") }, NullEntity },
		{ "NaN x only", { std::nanf(""), 0.5f }, NullEntity },
		{ "plus infinity", { INFINITY, INFINITY }, NullEntity },
		{ "minus infinity", { -INFINITY, -INFINITY }, NullEntity },
		{ "far off", { 1e30f, 1e30f }, NullEntity },
		{ "far above", { 0.5f, -1e30f }, NullEntity },
	};
	for (const auto& c : cases)
	{
		EXPECT_EQ(RuntimeLayer::PickEntity(*scene, oit.Raw(), *viewport, c.Mouse, size), c.Expected) << c.Name;
		// Without the transparent layer only the glass case changes, to the opaque entity beneath
		// it.
		const EntityId withoutLayer = c.Expected == glass ? opaque : c.Expected;
		EXPECT_EQ(RuntimeLayer::PickEntity(*scene, nullptr, *viewport, c.Mouse, size), withoutLayer) << c.Name << ", no transparent layer";
	}
}

// The transparency target is cleared only when something drew into it since its last clear, or
// when it was made anew; the picture's pixels come from the tone map alone, whatever the post
// target held before.
TEST_F(RuntimeLayerTest, TransparencyLayersAreClearedAfterEveryFrameThatDrewIntoThem)
{
	WriteScene("Scenes/A.zelvane", "A");
	WriteProject("Scenes/A.zelvane");
	Attach();
	Entity pane = AddCameraAndTransparentPane(*m_Layer->GetActiveScene(), glm::vec3(0.0f));
	Frame(); // the first transparent draw makes the target
	// The pane draws nothing more, so whatever the layers hold later was put there by the test.
	pane.GetComponent<TransformComponent>().Translation = { 0.0f, 0.0f, -100.0f }; // out of view from here on
	Frame();
	Framebuffer& oit = *m_Layer->GetOITFramebuffer();
	const auto accumulation = [&] { return oit.ReadPixelFloat(0, 2, 3); };
	EXPECT_EQ(oit.ReadPixel(2, 2, 3), -1);
	EXPECT_EQ(oit.ReadPixelFloat(1, 2, 3), glm::vec4(1.0f)) << "revealage";

	// As a transparent mesh leaves the layers and the renderer's flag.
	const float drawn[4] = { 0.5f, 0.25f, 0.125f, 1.0f };
	// Sets the flag by hand together with the pixels, because the flag, not the contents, is what
	// leads to a clear.
	const auto drawInto = [&] {
		SetPixel(oit, 2, 2, 3, 7);
		glClearTexSubImage(uint32_t(oit.GetColorAttachmentRendererID(0)), 0, 2, 3, 0, 1, 1, 1, GL_RGBA, GL_FLOAT, drawn);
		Renderer3D::GetData().TransparentDrawn = true;
	};
	drawInto();
	// Two frames, so that the clear is found whether it falls in the first or in the one after.
	Frame();
	Frame();
	EXPECT_EQ(oit.ReadPixel(2, 2, 3), -1) << "cleared after the frame that drew";
	EXPECT_EQ(accumulation(), glm::vec4(0.0f));

	Frame(); // nothing drawn: the next frame keeps the layers as they are
	// The same id as before but without the flag, so it has to survive the next frame. That it
	// does shows the clear is really skipped.
	SetPixel(oit, 2, 2, 3, 7);
	Frame();
	EXPECT_EQ(oit.ReadPixel(2, 2, 3), 7) << "not cleared again while nothing drew into it";

	Framebuffer& post = *m_Layer->GetPostFramebuffer();
	SetPixel(post, 1, 2, 3, 9);
	// No clear is needed for the post target: the stray 9 is replaced by the tone map's own
	// output.
	Frame();
	EXPECT_EQ(post.ReadPixel(1, 2, 3), -1) << "the tone map writes every post pixel";

	m_Layer->SetViewportBounds({ 0.0f, 0.0f, 320.0f, 200.0f });
	// Nothing was flagged as drawn, so the resize alone must cause this clear. The new storage has
	// no defined contents until then.
	Frame();
	EXPECT_EQ(oit.GetSpecification().Width, 320u);
	EXPECT_EQ(oit.ReadPixel(2, 2, 3), -1) << "a resized target is cleared";
	EXPECT_EQ(accumulation(), glm::vec4(0.0f));
	EXPECT_EQ(oit.ReadPixelFloat(1, 2, 3), glm::vec4(1.0f));
}
