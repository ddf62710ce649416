#pragma once

#include "Renderer/CommandBuffer.h"

namespace Zelvane::Testing {

// Hands every operation on to Inner when one is set and does nothing without one: the base of the
// fake command buffers, which override only the operations they write down.
class ForwardingCommandBuffer : public CommandBuffer
{
public:
	Ref<CommandBuffer> Inner;

#define ZV_COMMAND_BUFFER_OPERATION(Name, Parameters, Arguments) \
	void Name Parameters override                                  \
	{                                                              \
		if (Inner)                                                 \
			Inner->Name Arguments;                                 \
	}
#include "Renderer/CommandBufferOperations.inc"
#undef ZV_COMMAND_BUFFER_OPERATION
};

}
