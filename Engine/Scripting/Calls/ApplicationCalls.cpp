/*
 * Answers script calls about language, console, debug lines, screen, scenes, layers, input, time,
 * application and cursor, mostly by converting the arguments and forwarding to the engine. Window
 * size, scene loading and exit go through one registered services object. Until it is set, sizes
 * read as 0 and the requests to load or exit do nothing.
 */
#include "Window/InputManager.h"
#include "Core/Log.h"
#include "Core/Profiling.h"
#include "Scene/DebugDraw.h"
#include "Scene/UI/Localization.h"
#include "Project/Project.h"
#include "Scripting/Calls/ScriptCallSupport.h"
#include "Scripting/ScriptAppServices.h"

#include <algorithm>

namespace Zelvane {

namespace {

	// Not owned: nothing here deletes it, so whoever registers the object must keep it alive until
	// it is replaced or set to null.
	ScriptAppServices* s_AppServices = nullptr;

	// Layers, unlike keys, are looked up by number in the project's list.
	std::string GetLayerName(uint32_t layer)
	{
		// An unnamed layer, or one beyond the list, falls through to a made-up name, such as
		// "Layer 5" for 5, so the result is never empty.
		if (Ref<Project> project = Project::GetActive())
		{
			const std::vector<std::string>& names = project->GetConfig().LayerNames;
			if (layer < names.size() && !names[layer].empty())
				return names[layer];
		}
		return layer == 0 ? std::string("Default") : "Layer " + std::to_string(layer);
	}

}

ScriptAppServices* ScriptAppServices::Get() { return s_AppServices; }
void ScriptAppServices::Set(ScriptAppServices* services) { s_AppServices = services; }

}

namespace Zelvane::ScriptCalls {

void Localization_SetLanguage(const Coral::String& language) { SetCurrentLanguage(ToNativeString(language)); }
Coral::String Localization_GetLanguage() { return ToHostString(GetCurrentLanguage()); }

// Verbatim: a script's braces are text, not placeholders.
void Console_Log(const Coral::String& message)
{
	ZV_PROFILE_FUNC();
	Log::GetConsoleLogger()->trace("{}", ToNativeString(message));
}

void Console_Warn(const Coral::String& message)
{
	ZV_PROFILE_FUNC();
	Log::GetConsoleLogger()->warn("{}", ToNativeString(message));
}

void Console_Error(const Coral::String& message)
{
	ZV_PROFILE_FUNC();
	Log::GetConsoleLogger()->error("{}", ToNativeString(message));
}

// All three pointers are dereferenced at once and must be valid for the call.
void Debug_DrawLine(const glm::vec3* start, const glm::vec3* end, const glm::vec4* color, float seconds)
{
	DebugDraw::DrawLine(*start, *end, *color, seconds);
}

int32_t Screen_GetWidth()
{
	return s_AppServices ? int32_t(s_AppServices->GetWindowWidth()) : 0;
}

int32_t Screen_GetHeight()
{
	return s_AppServices ? int32_t(s_AppServices->GetWindowHeight()) : 0;
}

Coral::String SceneManager_GetActiveSceneName()
{
	// Without a running scene the name is empty.
	Scene* scene = GetScriptScene();
	return ToHostString(scene ? std::string_view(scene->Name) : std::string_view());
}

void SceneManager_LoadSceneAsync(const Coral::String& scenePath)
{
	ZV_PROFILE_FUNC();
	const std::string path = ToNativeString(scenePath);
	if (s_AppServices)
		s_AppServices->LoadScene(path);
}

// Compares with the same names that LayerMask_LayerToName gives, so "Layer 5" finds layer 5 while
// that layer is unnamed. The comparison is exact, and of two layers with one name the lower number
// wins.
int32_t LayerMask_NameToLayer(const Coral::String& name)
{
	const std::string wanted = ToNativeString(name);
	for (uint32_t layer = 0; layer < 32; ++layer)
		if (GetLayerName(layer) == wanted)
			return int32_t(layer);
	return -1;
}

Coral::String LayerMask_LayerToName(int32_t layer)
{
	// The unsigned cast lets one test cover both ends: -1 becomes 4294967295, which is above 31
	// and gives an empty name.
	return ToHostString(uint32_t(layer) > 31 ? std::string() : GetLayerName(uint32_t(layer)));
}

// The answer goes out through the pointer, which must be valid. The key number is cast to KeyCode
// without a range check here.
void Input_IsKeyDown(int32_t key, bool* down)
{
	ZV_PROFILE_FUNC();
	*down = InputManager::IsKeyDown(KeyCode(key));
}

void Input_IsKeyUp(int32_t key, bool* up)
{
	ZV_PROFILE_FUNC();
	*up = InputManager::IsKeyUp(KeyCode(key));
}

void Input_GetMousePosition(glm::vec2* out) { *out = InputManager::GetMousePosition(); }
void Input_IsMouseButtonDown(int32_t button, bool* down) { *down = InputManager::IsMouseButtonDown(button); }
void Input_IsMouseButtonPressed(int32_t button, bool* pressed) { *pressed = InputManager::IsMouseButtonPressed(button); }
void Input_GetMouseDelta(glm::vec2* out) { *out = InputManager::GetMouseDelta(); }
void Input_GetMouseScroll(glm::vec2* out) { *out = InputManager::GetMouseScroll(); }

// The sign is tested before the cast, since -1 would otherwise reach the input manager as gamepad
// 4294967295.
bool Input_IsGamepadConnected(int32_t gamepad) { return gamepad >= 0 && InputManager::IsGamepadConnected(uint32_t(gamepad)); }

// A negative gamepad number reads as a centred axis, 0; the axis number itself is passed on as
// given.
float Input_GetGamepadAxis(int32_t gamepad, int32_t axis)
{
	return gamepad >= 0 ? InputManager::GetGamepadAxis(uint32_t(gamepad), axis) : 0.0f;
}

bool Input_GetGamepadButton(int32_t gamepad, int32_t button)
{
	return gamepad >= 0 && InputManager::GetGamepadButton(uint32_t(gamepad), button);
}

bool Input_IsKeyPressed(int32_t key) { return InputManager::IsKeyPressed(KeyCode(key)); }
bool Input_IsKeyReleased(int32_t key) { return InputManager::IsKeyReleased(KeyCode(key)); }
bool Input_IsMouseButtonReleased(int32_t button) { return InputManager::IsMouseButtonReleased(button); }
bool Input_AnyKey() { return InputManager::AnyKey(); }
bool Input_AnyKeyDown() { return InputManager::AnyKeyDown(); }

// Both times come from the script engine, which holds the frame step and the fixed step
// separately.
float Time_GetDeltaTime() { return ScriptEngine::GetDeltaTime(); }
float Time_GetFixedDeltaTime() { return ScriptEngine::GetFixedDeltaTime(); }

void Application_Exit()
{
	ZV_PROFILE_FUNC();
	if (s_AppServices)
		s_AppServices->Exit();
}

void Cursor_SetState(int32_t mode, bool visible)
{
	// An out-of-range mode is pulled to the nearest end before the enum cast: 7 becomes 2 and -3
	// becomes 0.
	InputManager::SetCursorState(CursorLockMode(std::clamp(mode, 0, 2)), visible);
}

// Uses the same numbering as Cursor_SetState, so a script can read the mode, change it and later
// put it back.
int32_t Cursor_GetLockMode() { return int32_t(InputManager::GetCursorLockMode()); }
bool Cursor_GetVisible() { return InputManager::IsCursorVisible(); }

ZELVANE_CHECK_SCRIPT_CALLS_Localization();
ZELVANE_CHECK_SCRIPT_CALLS_Console();
ZELVANE_CHECK_SCRIPT_CALLS_Debug();
ZELVANE_CHECK_SCRIPT_CALLS_Screen();
ZELVANE_CHECK_SCRIPT_CALLS_SceneManager();
ZELVANE_CHECK_SCRIPT_CALLS_LayerMask();
ZELVANE_CHECK_SCRIPT_CALLS_Input();
ZELVANE_CHECK_SCRIPT_CALLS_Time();
ZELVANE_CHECK_SCRIPT_CALLS_Application();
ZELVANE_CHECK_SCRIPT_CALLS_Cursor();

}
