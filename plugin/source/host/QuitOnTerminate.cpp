#include "host/QuitOnTerminate.h"

#include <csignal>

namespace velmora::host
{
namespace
{
volatile std::sig_atomic_t terminateRequested = 0;

// All a signal handler may safely do is set a flag: the message thread's
// timer reads it and quits from there.
extern "C" void onTerminate(int)
{
    terminateRequested = 1;
}
} // namespace

void catchTerminateSignal()
{
    struct sigaction action
    {
    };
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
}

bool takeTerminateRequest()
{
    if (terminateRequested == 0)
        return false;
    terminateRequested = 0;
    return true;
}

} // namespace velmora::host
