#pragma once

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

// Calls the callback that the window installed, through GLFW's own setter, as GLFW would.
template<typename Setter, typename... Args>
void FireInstalledCallback(GLFWwindow* window, Setter setter, Args... args)
{
	auto installed = setter(window, nullptr);
	ASSERT_NE(installed, nullptr);
	installed(window, args...);
	setter(window, installed);
}
