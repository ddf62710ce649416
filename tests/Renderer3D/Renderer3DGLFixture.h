#pragma once

#include "support/GLTestContext.h"
#include "support/ScratchFolder.h"

#include "Renderer3D/Renderer3D.h"
#include "Renderer3D/Renderer3DData.h"

#include <filesystem>

namespace Zelvane::Testing {

// The 3D renderer started on the shared OpenGL context, in a scratch folder that holds the
// engine's shaders.
class Renderer3DGLTest : public WithGLContext<ScratchFolderTest>
{
protected:
	void SetUp() override
	{
		WithGLContext<ScratchFolderTest>::SetUp();
		namespace fs = std::filesystem;
		fs::create_directories("Assets");
		fs::copy(fs::path(ZELVANE_OUTPUT_DIR) / "Assets/Shaders", "Assets/Shaders", fs::copy_options::recursive);
		Renderer3D::Init();
		// What Init leaves to the first draw that needs it, for the tests that look at it.
		Renderer3D::PrepareMeshDrawing();
		Renderer3D::PrepareTransparentDrawing();
		Renderer3D::PrepareTransparentTonemap();
	}
	void TearDown() override
	{
		Renderer3D::Shutdown();
		WithGLContext<ScratchFolderTest>::TearDown();
	}
};

}
