/*
 * Readies a folder with the icon and assets, then lets the test body call Start() to build an
 * application with the -OpenGL argument.
 */
#pragma once

#include "App/Application.h"
#include "support/ScopedRendererAPI.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

// An Application on the OpenGL back end, started in the test's folder beside the icon and the
// interface fonts that the build ships.
class OpenGLApplicationTest : public Zelvane::Testing::ScratchFolderTest
{
protected:
	void SetUp() override
	{
		ScratchFolderTest::SetUp();
		namespace fs = std::filesystem;
		const fs::path output = ZELVANE_TEST_OUTPUT_DIR;
		fs::copy_file(output / "Zelvane.ico", "Zelvane.ico");
		fs::create_directory_symlink(output / "Assets", "Assets");
		m_API.emplace();
	}

	void TearDown() override
	{
		// The application goes first, while the API scope and the folder it was started in still
		// exist.
		m_Application.reset();
		m_API.reset();
		ScratchFolderTest::TearDown();
	}

	Zelvane::Application& Start()
	{
		// Static, so the argument array stays valid after Start() returns, for as long as the
		// application may refer to it.
		static char program[] = "WindowTests";
		static char openGL[] = "-OpenGL";
		static char* arguments[] = { program, openGL };
		Zelvane::ApplicationSpecification specification;
		specification.Name = "Zelvane Test";
		specification.CommandLineArgs = { 2, arguments };
		m_Application = std::make_unique<Zelvane::Application>(specification);
		return *m_Application;
	}

	std::unique_ptr<Zelvane::Application> m_Application;

private:
	std::optional<Zelvane::Testing::ScopedRendererAPI> m_API;
};
