#include "cli/StopRequest.h"

#include <atomic>
#include <csignal>

namespace {

// Set by the signal handler, read by the scanning thread and by the threads of a restore. A
// Ctrl-C's request can be cleared to go on with the next step; SIGTERM's cannot.
std::atomic<bool> stopRequest{false};
std::atomic<bool> interrupted{false};
std::atomic<bool> terminated{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void OnInterrupt(int signal)
{
    if (signal == SIGTERM)
        terminated.store(true, std::memory_order_relaxed);
    else
        interrupted.store(true, std::memory_order_relaxed);
    stopRequest.store(true, std::memory_order_relaxed);
}

} // namespace

void InstallStopRequestHandler()
{
    struct sigaction action{};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool StopRequested()
{
    return stopRequest.load(std::memory_order_relaxed) || terminated.load(std::memory_order_relaxed);
}

int StopSignal()
{
    if (terminated.load(std::memory_order_relaxed))
        return SIGTERM;
    return interrupted.load(std::memory_order_relaxed) ? SIGINT : 0;
}

void ClearStopRequest()
{
    stopRequest.store(false, std::memory_order_relaxed);
}
