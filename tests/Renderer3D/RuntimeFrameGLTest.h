#pragma once

// A GL context with the pixel cases' renderers started, for the runtime-frame pixel cases.
#include "Renderer3D/RuntimeFramePixels.h"
#include "support/GLTestContext.h"
#include "support/ScratchFolder.h"

namespace Zelvane::Testing {

class RuntimeFrameGLTest : public WithGLContext<ScratchFolderTest>
{
protected:
	void SetUp() override
	{
		WithGLContext<ScratchFolderTest>::SetUp();
		if (HasFatalFailure())
			return;
		InitPixelRenderers();
		m_Initialised = true;
	}
	void TearDown() override
	{
		if (m_Initialised)
			ShutdownPixelRenderers();
		WithGLContext<ScratchFolderTest>::TearDown();
	}

	// OpenGL draws as it records.
	static void Run(const std::function<void()>& record) { record(); }

private:
	bool m_Initialised = false;
};

}
