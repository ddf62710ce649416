/*
 * Checks the application's main loop, start to shutdown, against a fake window that needs no
 * platform. The fixture installs a window factory, builds an application with one recording layer
 * and one recording overlay, and hands the window a script that runs in its poll step. That script
 * drives each run: it posts resize and close events, queues tasks or marks the device lost,
 * choosing the frame by PolledFrames. Layers, window and guards append to one shared journal or
 * keep their own records, which the tests compare once the loop has returned. A script has to post
 * a close at some frame, or Run does not come back.
 */
#include "FakeWindow.h"

#include "App/Application.h"
#include "Window/Events/ApplicationEvent.h"
#include "Core/ThreadPool.h"
#include "Project/Project.h"
#include "Renderer/Renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace Zelvane;

namespace {
	struct SeenEvent
	{
		EventType Type;
		// Copied when the event arrives, so a later change to the event's Handled flag does not
		// alter the record.
		bool HandledOnArrival;
		bool operator==(const SeenEvent&) const = default;
	};

	class RecordingLayer : public Layer
	{
	public:
		RecordingLayer(const std::string& name, std::vector<std::string>* journal) : Layer(name), m_Journal(journal) {}
		~RecordingLayer() override { m_Journal->push_back("delete " + GetName()); }

		// Runs while the layer is being pushed in the application's constructor, so it shows that
		// the instance is already published by then.
		void OnAttach() override { AttachedTo = &Application::Get(); }
		void OnDetach() override { m_Journal->push_back("detach " + GetName()); }
		void OnEvent(Event& event) override { Events.push_back({event.GetEventType(), event.Handled}); }
		void OnUpdate(Timestep ts) override
		{
			Updates.push_back(ts);
			if (UpdateHook)
				UpdateHook();
		}
		void OnImGuiRender() override { ImGuiRenders++; }

		Application* AttachedTo = nullptr;
		std::vector<Timestep> Updates;
		std::vector<SeenEvent> Events;
		int ImGuiRenders = 0;
		std::function<void()> UpdateHook;

	private:
		std::vector<std::string>* m_Journal;
	};

	// Like the player: one layer below the GUI overlay, plus an overlay on top.
	class MainLoopApplication : public Application
	{
	public:
		MainLoopApplication(const ApplicationSpecification& specification, std::vector<std::string>* journal)
			: Application(specification)
		{
			// The pointers are kept only for inspection. The application deletes both layers when
			// it is destroyed, so Bottom and Top dangle after that.
			Bottom = new RecordingLayer("bottom", journal);
			PushLayer(Bottom);
			Top = new RecordingLayer("top", journal);
			PushOverlay(Top);
		}

		RecordingLayer* Bottom;
		RecordingLayer* Top;
	};

	// Writes its text when destroyed. Tests hold it by shared_ptr in a lambda's capture: copies of
	// the lambda share one guard, so the text appears once, when the last copy goes.
	struct Guard
	{
		std::vector<std::string>* Journal;
		std::string Text;
		~Guard() { Journal->push_back(Text); }
	};

	class MainLoop : public testing::Test
	{
	protected:
		// The factory captures the fixture, which is about to be destroyed, so it must not stay
		// installed for the next test.
		void TearDown() override { Window::SetFactory(nullptr); }

		void Start(FakeWindow::PollScript poll)
		{
			// Has to be installed before the application is built, because its constructor creates
			// the window.
			Window::SetFactory([this, poll](const WindowProps& props) {
				Props = props;
				auto window = std::make_unique<FakeWindow>(&Journal, poll);
				// A plain pointer beside the returned owner; it is valid only while the
				// application keeps the window alive.
				TheWindow = window.get();
				return window;
			});
			ApplicationSpecification specification;
			specification.Name = "Loop Test";
			App = std::make_unique<MainLoopApplication>(specification, &Journal);
		}

		static void Close(FakeWindow& window)
		{
			WindowCloseEvent close;
			window.Post(close);
		}

		std::vector<std::string> Journal; // outlives the application
		std::unique_ptr<MainLoopApplication> App;
		FakeWindow* TheWindow = nullptr;
		WindowProps Props;
	};
}

TEST_F(MainLoop, ConstructionPublishesTheInstanceAndCreatesTheWindow)
{
	Start(Close);
	EXPECT_EQ(App->Bottom->AttachedTo, App.get());
	EXPECT_EQ(&Application::Get(), App.get());
	EXPECT_EQ(Props.Title, "Loop Test");
	EXPECT_EQ(Props.Width, 1600u);
	EXPECT_EQ(Props.Height, 900u);
	EXPECT_TRUE(App->IsRunning());
	EXPECT_TRUE(ThreadPool::IsRunning());
	EXPECT_EQ(ThreadPool::GetWorkerCount(), ThreadPool::ResolveThreadCount(-1, std::thread::hardware_concurrency()));
}

TEST_F(MainLoop, WorkerTasksRunOnceInOrderAtTheNextFrame)
{
	struct Run
	{
		std::string Name;
		int Frame; // frames already finished when the task ran
		bool operator==(const Run&) const = default;
	};
	std::vector<Run> runs;
	const std::thread::id mainThread = std::this_thread::get_id();
	bool allOnMainThread = true;

	Start([](FakeWindow& window) {
		if (window.PolledFrames == 3)
			Close(window);
	});
	App->Bottom->UpdateHook = [&] {
		// The layer updates before the poll step, so a count of 0 means the first frame; later
		// updates queue nothing.
		if (TheWindow->PolledFrames != 0)
			return;
		std::thread worker([&] {
			for (std::string name : {"a", "b", "c"})
			{
				// The name is copied because the loop variable is gone when the task runs. The
				// other captures are locals of the test, which outlive Run.
				Application::Get().ScheduleOnMainThread([&, name] {
					runs.push_back({name, TheWindow->PolledFrames});
					allOnMainThread &= std::this_thread::get_id() == mainThread;
					if (name == "a") // queued during the drain: waits for the next frame
						Application::Get().ScheduleOnMainThread([&] { runs.push_back({"queued by a", TheWindow->PolledFrames}); });
				});
			}
		});
		// Joining here puts all three tasks in the queue before the first update returns, so they
		// are due in the second frame, when one frame has finished.
		worker.join();
	};
	App->Run();

	EXPECT_EQ(runs, (std::vector<Run>{{"a", 1}, {"b", 1}, {"c", 1}, {"queued by a", 2}}));
	EXPECT_TRUE(allOnMainThread);

	// The first time step spans the whole time since the timer reset.
	const auto& updates = App->Bottom->Updates;
	ASSERT_EQ(updates.size(), 4u);
	EXPECT_EQ(updates[0].DeltaTime, updates[0].Time);
	for (size_t i = 1; i < updates.size(); i++)
	{
		EXPECT_GE(updates[i].Time, updates[i - 1].Time);
		EXPECT_FLOAT_EQ(updates[i].DeltaTime, updates[i].Time - updates[i - 1].Time);
	}
}

TEST_F(MainLoop, MinimisedFramesSkipLayersButKeepTheFrameGoing)
{
	std::vector<uint32_t> rendererFrames;
	int taskFrame = -1;
	Start([&](FakeWindow& window) {
		rendererFrames.push_back(Renderer::GetCurrentFrameIndex());
		// PolledFrames rises only after the script returns, so case 0 is the first frame's poll.
		// Frames 2 and 3 are then minimised, and the task queued in frame 2 runs in frame 3, with
		// the count at 2.
		switch (window.PolledFrames)
		{
			case 0: { WindowResizeEvent minimise(0, 0); window.Post(minimise); break; }
			case 1: Application::Get().ScheduleOnMainThread([&] { taskFrame = TheWindow->PolledFrames; }); break;
			case 2: { WindowResizeEvent restore(800, 600); window.Post(restore); break; }
			case 3: Close(window); break;
		}
	});
	App->Run();

	EXPECT_EQ(TheWindow->BeganFrames, 4);
	EXPECT_EQ(TheWindow->PolledFrames, 4);
	EXPECT_EQ(App->Bottom->Updates.size(), 2u); // frames 1 and 4
	EXPECT_EQ(App->Bottom->ImGuiRenders, 2);
	EXPECT_EQ(taskFrame, 2);                    // the queue runs while minimised
	ASSERT_EQ(rendererFrames.size(), 4u);
	for (size_t i = 1; i < rendererFrames.size(); i++)
		EXPECT_EQ(rendererFrames[i], (rendererFrames[i - 1] + 1) % Renderer::FramesInFlight);
	EXPECT_FALSE(App->IsMinimized());
}

// Once the device is lost the loop stops rendering (no layer update, no GUI) but keeps polling,
// so closing the window still ends it.
TEST_F(MainLoop, ALostDeviceSkipsRenderingAndTheWindowStillCloses)
{
	// The loss is set in the second frame's poll, after that frame's update, which leaves two
	// updates. The close comes in the sixth poll, and the count ends at 6.
	Start([&](FakeWindow& window) {
		if (window.PolledFrames == 1)
			window.DeviceLost = true;
		if (window.PolledFrames == 5)
			Close(window);
	});
	App->Run();
	EXPECT_EQ(TheWindow->PolledFrames, 6);
	EXPECT_EQ(TheWindow->BeganFrames, 6);
	EXPECT_EQ(App->Bottom->Updates.size(), 2u); // the frames before the loss
	EXPECT_EQ(App->Top->ImGuiRenders, 2);
}

TEST_F(MainLoop, CloseIsHandledYetReachesTheTopLayerAndEndsTheFrame)
{
	bool closeHandled = false;
	Start([&](FakeWindow& window) {
		WindowResizeEvent resize(640, 480);
		window.Post(resize);
		WindowCloseEvent close;
		window.Post(close);
		closeHandled = close.Handled;
	});
	App->Run();

	EXPECT_EQ(TheWindow->PolledFrames, 1);
	EXPECT_EQ(App->Bottom->Updates.size(), 1u);
	EXPECT_TRUE(closeHandled);
	// The close arrives already handled, so the application acts on it before the layers do. The
	// top layer still sees it, and the bottom one below gets only the resize.
	EXPECT_EQ(App->Top->Events, (std::vector<SeenEvent>{{EventType::WindowResize, false}, {EventType::WindowClose, true}}));
	EXPECT_EQ(App->Bottom->Events, (std::vector<SeenEvent>{{EventType::WindowResize, false}}));
}

TEST_F(MainLoop, ShutdownRunsInOrder)
{
	Start([&](FakeWindow& window) {
		if (window.PolledFrames != 1)
			return;
		auto unrun = std::make_shared<Guard>(&Journal, "unrun task destroyed");
		Application::Get().ScheduleOnMainThread([unrun] { ADD_FAILURE() << "ran after the last frame"; });
		Close(window);
	});
	App->SetExitHandler([guard = std::make_shared<Guard>(&Journal, "handlers destroyed")] {});
	Project::SetActive(Ref<Project>::Create());
	// Two frames leave this release task queued, so the renderer's shutdown runs it.
	Renderer::SubmitResourceFree([this] {
		// The state is read when the task runs, not when it is submitted, so the text shows what
		// had already been shut down.
		Journal.push_back(std::string("renderer shutdown: pool ") + (ThreadPool::IsRunning() ? "running" : "stopped") +
			", project " + (Project::GetActive() ? "active" : "released"));
	});
	App->Run();
	// Destroyed before the comparison, so that the entries written by the destructors are in the
	// journal.
	App.reset();

	EXPECT_EQ(Journal, (std::vector<std::string>{
		"renderer shutdown: pool stopped, project released",
		"handlers destroyed",
		"unrun task destroyed",
		"detach bottom", "delete bottom",
		"detach top", "delete top",
		"window destroyed",
	}));
}
