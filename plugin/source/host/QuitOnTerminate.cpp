#include "host/QuitOnTerminate.h"

#include <atomic>
#include <csignal>

namespace velmora::host
{
namespace
{
// Lock-free, so the handler may set it on whichever thread the signal lands
// and the message thread sees it.
std::atomic<bool> terminateRequested { false };
static_assert(std::atomic<bool>::is_always_lock_free);

// All a signal handler may safely do is set a flag: the message thread's
// timer reads it and quits from there.
extern "C" void onTerminate(int)
{
    terminateRequested.store(true);
}
} // namespace

void catchTerminateSignal()
{
    struct sigaction action
    {
    };
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    // A second SIGTERM ends the app as usual, should the first not get it
    // to quit.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGTERM, &action, nullptr);
}

bool takeTerminateRequest()
{
    return terminateRequested.exchange(false);
}

} // namespace velmora::host
