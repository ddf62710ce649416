#pragma once

#include <cstdint>
#include <string>

namespace Zelvane {

// What the script API asks of the running application: its window size, quitting and loading a
// scene. The Application installs one for its lifetime; with none, the sizes are 0 and the
// requests do nothing.
class ScriptAppServices
{
public:
	virtual ~ScriptAppServices() = default;
	virtual uint32_t GetWindowWidth() const = 0;
	virtual uint32_t GetWindowHeight() const = 0;
	virtual void Exit() = 0;
	virtual void LoadScene(const std::string& path) = 0;

	// Null while no application runs.
	static ScriptAppServices* Get();
	static void Set(ScriptAppServices* services);
};

}
