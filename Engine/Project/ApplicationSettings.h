#pragma once

namespace Zelvane {

// "Config/ApplicationSettings.yaml": written with defaults when missing, read when present.
class ApplicationSettings
{
public:
	static void Init();
};

}
