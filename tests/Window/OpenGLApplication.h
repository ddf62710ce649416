#pragma once

#include "Application/Application.h"
#include "Renderer/RendererAPI.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

// An Application on the OpenGL back end, started in the test's folder beside the icon and the
// interface fonts that the build ships.
class OpenGLApplicationTest : public testing::Test
{
protected:
	void SetUp() override
	{
		namespace fs = std::filesystem;
		const fs::path output = ZELVANE_TEST_OUTPUT_DIR;
		fs::copy_file(output / "Zelvane.ico", "Zelvane.ico", fs::copy_options::overwrite_existing);
		if (!fs::exists("Assets"))
			fs::create_directory_symlink(output / "Assets", "Assets");
		m_SavedAPI = Zelvane::CurrentRendererAPI;
	}

	void TearDown() override
	{
		m_Application.reset();
		Zelvane::CurrentRendererAPI = m_SavedAPI;
	}

	Zelvane::Application& Start()
	{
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
	Zelvane::RendererAPIType m_SavedAPI = Zelvane::RendererAPIType::None;
};
