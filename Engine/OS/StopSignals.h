#pragma once

namespace Zelvane::StopSignals {

// SIGTERM and SIGINT then only note that the process should stop, for the main loop to see.
// Libraries that take these signals for themselves when they start (the .NET runtime does) need
// a second call after them.
void Install();

// "SIGTERM" or "SIGINT" once one of them arrived after Install, else null.
const char* Received();

}
