#pragma once

#include "Renderer/Pipeline.h"

#include <cstdint>

struct GLFWwindow;
struct ImDrawCmd;
struct ImDrawData;
struct ImDrawList;

namespace Zelvane {

// The GUI library's renderer back end on one device, with its GLFW platform part.
struct GuiBackend
{
	bool (*Init)(GLFWwindow* window); // false (logged) when it cannot run
	void (*NewFrame)();
	void (*Render)(ImDrawData* drawData);
	void (*Shutdown)();
	// A draw-list callback that copies colour attachment 0 of the Framebuffer in its user data, at
	// the attachment's own size, to the command's clip rectangle on the screen (the GUI's
	// coordinates; it must match that size). Null where only the library's image can show it.
	void (*CopyTargetToScreen)(const ImDrawList* list, const ImDrawCmd* command) = nullptr;
};

// A back end's conventions that the code above it must follow; one record per back end.
struct RendererCapabilities
{
	// False only for API None: nothing can be made on the device, not even a font atlas.
	bool HasDevice = false;
	// Winding of the engine's meshes as the device sees them (Vulkan's y points down).
	FrontFace MeshFrontFace = FrontFace::CounterClockwise;
	// Clip-space depth runs from -1 (OpenGL); otherwise from 0.
	bool DepthRangeMinusOneToOne = false;
	// Projections are remapped from OpenGL's clip space to the device's 0..1 depth.
	bool RemapsClipSpace = false;
	// Row 0 of a render target is the top of the picture (Direct3D 12), not the bottom: capture faces
	// and the overlay UI are drawn with y flipped to match.
	bool TargetRowZeroIsTop = false;
	// Textures decoded on a worker may also be created there (not with OpenGL's one context).
	bool CreatesTexturesOnWorkers = true;
	// Rebuilds the device's samplers after the global texture filter changes; null when they read it as made.
	void (*RebuildSamplers)(uint32_t filter) = nullptr;
	// Null when the API has no device to draw the GUI on.
	const GuiBackend* Gui = nullptr;
	// Between frames: runs a recording at once and submits it ahead of the next frames, for the
	// device's own thread to run meanwhile (a CPU rasteriser compiles each draw state at its first
	// use there); false, with nothing run, when it cannot. Null where the recording thread runs the work.
	bool (*SubmitAhead)(void (*record)(void* context), void* context) = nullptr;
};

// The record of the selected API (CurrentRendererAPI).
const RendererCapabilities& GetRendererCapabilities();

}
