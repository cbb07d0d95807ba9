#include "StopSignals.h"

#include <csignal>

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
    struct sigaction action
    {
    };
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signal : { SIGINT, SIGTERM, SIGHUP })
        sigaction(signal, &action, nullptr);
}

} // namespace velmora::cli
