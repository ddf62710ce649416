#pragma once

#include "Core/Ref.h"

namespace Zelvane {

// The loaded game project; one is active at a time.
class Project : public RefCounted
{
public:
	virtual ~Project() = default;

	static Ref<Project> GetActive() { return s_ActiveProject; }
	static void SetActive(Ref<Project> project);

private:
	static Ref<Project> s_ActiveProject;
};

}
