/*
 * Holds the one process-wide context; constant initialisation makes its default callbacks usable
 * before any dynamic initialisation.
 */
#include "Asset/AssetContext.h"

namespace Zelvane {

namespace {
	constinit AssetContext s_Context;
}

AssetContext& AssetContext::Get()
{
	return s_Context;
}

}
