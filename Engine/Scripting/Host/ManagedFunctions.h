#pragma once

#include "Scripting/Host/String.h"

#include <cstdint>

namespace Coral {

struct InternalCallRecord
{
	String ClassName;
	String FieldName;
	void* Function;
};

// Entry points of Coral.Managed, in the order its Initialize fills them (from ManagedExports.table).
// Valid once a host started.
struct ManagedFunctions
{
#include "Scripting/Host/ManagedFunctions.gen.inc"
};

extern ManagedFunctions s_ManagedFunctions;

}
