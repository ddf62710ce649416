#pragma once

// The runtime layer's frame at a test's size, the same on every back end: the shadow maps, the
// render textures, the viewport pass, transparency, bloom and the tone map into the post target.
#include "Core/Ref.h"
#include "Renderer/CommandBuffer.h"
#include "Renderer/Framebuffer.h"
#include "Renderer/RenderPass.h"

#include <cstdint>
#include <functional>

namespace Zelvane {
class Scene;
}

namespace Zelvane::Testing {

// Runs one frame on the back end: the argument records it; the targets can be read afterwards.
using RunPixelFrame = std::function<void(const std::function<void()>& record)>;

// Copies the engine's shaders and the default font under the working folder and starts the 2D
// and 3D renderers from there.
void InitPixelRenderers();
void ShutdownPixelRenderers();

// The runtime layer's three square targets and their passes.
struct RuntimeTargets
{
	explicit RuntimeTargets(uint32_t size);
	// The 3D renderer lets go of the viewport target too.
	~RuntimeTargets();
	RuntimeTargets(const RuntimeTargets&) = delete;
	RuntimeTargets& operator=(const RuntimeTargets&) = delete;

	Ref<Framebuffer> Viewport, Post, OIT;
	Ref<RenderPass> ViewportPass, PostPass, OITPass;
	Ref<CommandBuffer> Commands = CommandBuffer::Create();
};

// Viewport clear colour of the runtime layer.
inline constexpr float RuntimeClearGrey = 0.1f;

// What the runtime layer records for the scene in one frame, without the overlay interface.
void RecordRuntimeFrame(Scene& scene, RuntimeTargets& targets);

}
