/*
 * A signal handler stores the latest signal number in a flag, which Received turns into a name
 * when polled.
 */
#include "OS/StopSignals.h"

#include <csignal>

namespace Zelvane::StopSignals {

namespace {
	volatile std::sig_atomic_t s_Signal = 0;

	// Nothing else is safe in a handler.
	extern "C" void NoteStopSignal(int signal)
	{
		s_Signal = signal;
	}
}

void Install()
{
	struct sigaction action {};
	action.sa_handler = NoteStopSignal;
	sigemptyset(&action.sa_mask);
	// Interrupted calls such as read resume instead of failing with EINTR.
	action.sa_flags = SA_RESTART;
	sigaction(SIGTERM, &action, nullptr);
	sigaction(SIGINT, &action, nullptr);
}

const char* Received()
{
	switch (s_Signal)
	{
		case SIGTERM: return "SIGTERM";
		case SIGINT: return "SIGINT";
		default: return nullptr;
	}
}

}
