#pragma once

#include <atomic>

namespace velmora::cli
{

// SIGINT (Ctrl+C), SIGTERM (kill, a session's end) and SIGHUP (a closed
// terminal) ask the tool to stop. Caught, they let a render remove what it
// has half written and leave with 128 + the signal's number, the status a
// shell gives a process that a signal ended. A second one ends the tool at
// once, as it would have without the handler.
void catchStopSignals();

// The signal that asked the tool to stop, or 0. Set from the handler.
extern std::atomic<int> stopSignal;

constexpr int exitStatusForSignal(int signal)
{
    return 128 + signal;
}

} // namespace velmora::cli
