/*
 * Attaches a visual script graph to an entity and keeps that entity's own variable values.
 */
#pragma once

#include "Asset/Asset.h"
#include "Content/VisualScript.h"

namespace Zelvane {

struct VisualScriptComponent
{
	bool Enabled = true;
	AssetHandle Graph = 0;
	bool Started = false;                               // runtime
	VisualScriptVariables Variables; // runtime; never saved
};

}
