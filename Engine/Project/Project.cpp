#include "Project/Project.h"

namespace Zelvane {

Ref<Project> Project::s_ActiveProject;

void Project::SetActive(Ref<Project> project)
{
	s_ActiveProject = project;
}

}
