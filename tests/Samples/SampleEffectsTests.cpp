// The sample's effects as the packed game plays them: the player's sparks, the sign that a
// sequence slides in with a chime, and the spinner whose visual script greets once.
#include "SamplePack.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

#include "Runtime.h"
#include "RuntimeLayer.h"

#include "Content/AnimationComponents.h"
#include "Content/ParticleComponents.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Renderer/Framebuffer.h"
#include "Renderer/RendererAPI.h"

#include <GLFW/glfw3.h>

using namespace Zelvane;
using Zelvane::Testing::FrameDriver;
using Zelvane::Testing::LogCapture;

namespace {
	class SampleEffects : public Zelvane::Testing::ScratchFolderTest {};

	// Pixels of the sparks' blue within a square of half side `half` pixels around the world point.
	int BluePixelsAround(Scene& scene, Framebuffer& viewport, const glm::vec3& at, int half)
	{
		glm::mat4 viewProjection;
		// With no primary camera the result is -1, not 0, so the caller stops sampling and its
		// comparison fails at the end.
		if (!scene.GetPrimaryCameraViewProjection(viewProjection))
			return -1;
		const FramebufferSpecification& size = viewport.GetSpecification();
		const glm::vec4 clip = viewProjection * glm::vec4(at, 1.0f);
		const glm::vec2 ndc = glm::vec2(clip) / clip.w;
		// Maps -1..1 to pixels: at a width of 480, an ndc.x of 0 gives column 240. Y is not
		// flipped, since the framebuffer is read with row 0 at the bottom.
		const int cx = int((ndc.x * 0.5f + 0.5f) * float(size.Width));
		const int cy = int((ndc.y * 0.5f + 0.5f) * float(size.Height));
		int count = 0;
		// Every second pixel is read both ways, so a half side of 20 gives at most 21 x 21 = 441
		// samples.
		for (int y = cy - half; y <= cy + half; y += 2)
			for (int x = cx - half; x <= cx + half; x += 2)
			{
				if (x < 0 || y < 0 || x >= int(size.Width) || y >= int(size.Height))
					continue;
				const glm::vec4 pixel = viewport.ReadPixelFloat(0, x, y);
				// The margin over red keeps white and grey out: (1, 1, 1) fails, while (0.5, 0.7,
				// 0.9) counts.
				count += pixel.b > 0.6f && pixel.b > pixel.r + 0.25f ? 1 : 0;
			}
		return count;
	}
}

TEST_F(SampleEffects, SparksShowSignSlidesInAndTheSpinnerGreetsOnce)
{
	// Declared before the application starts, so the count of greetings covers startup and
	// shutdown too.
	LogCapture log;
	const RendererAPIType previousAPI = CurrentRendererAPI;
	std::unique_ptr<Application> application = Zelvane::Testing::StartPackedSample("-OpenGL");
	ASSERT_TRUE(application);
	auto* runtime = static_cast<Runtime*>(application.get());
	ASSERT_TRUE(runtime->IsRunning() && runtime->GetRuntimeLayer());
	RuntimeLayer& layer = *runtime->GetRuntimeLayer();
	glfwSetWindowSize(static_cast<GLFWwindow*>(application->GetWindow().GetNativeWindow()), 480, 270);

	int liveSparks = 0, bluePixelsNear = 0, bluePixelsAway = 0;
	std::optional<glm::vec3> signAtEnd;
	float spinnerTurn = 0.0f;
	application->PushLayer(new FrameDriver([&](int frame) {
		Scene& scene = *layer.GetActiveScene();
		const Entity sparks = scene.GetEntityByName("Player Sparks");
		const Entity sign = scene.GetEntityByName("Sign");
		// Zero means no blue seen yet, so both squares are sampled again each frame from 30 on
		// until sparks show near the emitter.
		if (frame >= 30 && bluePixelsNear == 0)
		{
			const auto& system = sparks.GetComponent<ParticleSystemComponent>();
			liveSparks = int(std::count_if(system.Particles.begin(), system.Particles.end(), [](const Particle& p) { return p.Alive; }));
			const glm::vec3 emitter = glm::vec3(sparks.GetComponent<TransformComponent>().GetWorldTransform()[3]);
			bluePixelsNear = BluePixelsAround(scene, *layer.GetViewportFramebuffer(), emitter, 20);
			// The control square lies three units to the right, about 81 pixels at 27 pixels a
			// unit, so the two 41-pixel squares don't overlap.
			bluePixelsAway = BluePixelsAround(scene, *layer.GetViewportFramebuffer(), emitter + glm::vec3(3.0f, 0.0f, 0.0f), 20);
		}
		// Playing is also false before the sequence begins; Started tells finished from not yet
		// begun.
		const bool signDone = !sign.GetComponent<SequenceDirectorComponent>().Playing && sign.GetComponent<SequenceDirectorComponent>().Started;
		// Frame 1500 caps the run, so an effect that never shows ends in failed expectations
		// instead of a hang.
		if ((frame >= 60 && signDone && bluePixelsNear > 0) || frame == 1500)
		{
			// Copied out here because the checks run after the application is destroyed.
			signAtEnd = sign.GetComponent<TransformComponent>().Translation;
			spinnerTurn = scene.GetEntityByName("Spinner").GetComponent<TransformComponent>().Rotation.z;
			application->Close();
		}
	}));
	application->Run();
	application.reset();
	CurrentRendererAPI = previousAPI;

	EXPECT_GT(liveSparks, 0) << "the player's effect emits";
	EXPECT_GT(bluePixelsNear, bluePixelsAway + 3) << "and its particles are drawn near the emitter";
	ASSERT_TRUE(signAtEnd);
	EXPECT_NEAR(signAtEnd->x, -5.0f, 1e-4f) << "the sign reached the sequence's last key";
	EXPECT_NEAR(signAtEnd->y, 4.3f, 1e-4f);
	EXPECT_GT(spinnerTurn, 0.5f) << "the visual script spins the sprite";
	// The run lasts at least 60 frames, so a greeting repeated each frame would raise this count.
	EXPECT_EQ(log.Count("hello"), 1u) << "and greets once";
	EXPECT_TRUE(log.Contains(spdlog::level::info, "hello"));
}
