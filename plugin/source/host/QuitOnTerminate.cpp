#include "host/QuitOnTerminate.h"

#include <atomic>
#include <csignal>

namespace velmora::host
{
namespace
{
// Lock-free, so the handler may set it on whichever thread the signal lands
// and the message thread sees it.
std::atomic<bool> quitRequested { false };
static_assert(std::atomic<bool>::is_always_lock_free);

// All a signal handler may safely do is set a flag: the message thread's
// timer reads it and quits from there.
extern "C" void onQuitSignal(int)
{
    quitRequested.store(true);
}
} // namespace

void catchQuitSignals()
{
    catchQuitSignalsWith(onQuitSignal);
}

void catchQuitSignalsWith(void (*handler)(int))
{
    struct sigaction action
    {
    };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // A second signal ends the app as usual, should the first not get it
    // to quit.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signal : { SIGTERM, SIGINT, SIGHUP })
        sigaction(signal, &action, nullptr);
}

bool takeQuitRequest()
{
    return quitRequested.exchange(false);
}

} // namespace velmora::host
