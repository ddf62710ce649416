/*
 * Creates an empty sequence with the default duration and no tracks.
 */
#include "Content/Sequence.h"

namespace Zelvane {

Ref<Sequence> CreateSequence()
{
	return Ref<Sequence>::Create();
}

}
