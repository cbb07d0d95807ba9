/*
 * Records the first stop signal in stopSignal and leaves it unchanged for later ones. The handler
 * is installed through the host's quit-signal hook.
 */
#include "StopSignals.h"

#include "host/QuitOnTerminate.h"

namespace velmora::cli
{

std::atomic<int> stopSignal { 0 };
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

namespace
{
extern "C" void onStopSignal(int signal)
{
    int none = 0;
    stopSignal.compare_exchange_strong(none, signal);
}
} // namespace

void catchStopSignals()
{
    host::catchQuitSignalsWith(onStopSignal);
}

} // namespace velmora::cli
