/*
 * Keeps the first failure to write standard output in one atomic. FlushStandardOutput sets it, and
 * StandardOutputFailed and OutputReaderGone poll it during a scan. FinishRun flushes once more,
 * then combines the error with the stop signal into the stderr note and the exit status.
 */
#include "cli/RunOutcome.h"

#include "cli/StopRequest.h"
#include "settings/LanguageFiles.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// errno of the first failed write to standard output, 0 while none failed. Only the scanning
// thread writes there; atomic so that no thread ever reads a torn value.
std::atomic<int> outputError{0};

} // namespace

void IgnoreClosedPipe()
{
    std::signal(SIGPIPE, SIG_IGN);
}

bool FlushStandardOutput()
{
    // Cleared first, so a failure that leaves errno at 0 is still stored, as EIO.
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        // Only swaps from 0, so the first error is kept and later ones are dropped.
        int expected = 0;
        outputError.compare_exchange_strong(expected, errno != 0 ? errno : EIO);
    }
    return outputError.load() == 0;
}

bool StandardOutputFailed()
{
    return outputError.load(std::memory_order_relaxed) != 0;
}

bool OutputReaderGone()
{
    return outputError.load(std::memory_order_relaxed) == EPIPE;
}

int ExitStatus(int commandStatus, int outputError, int stopSignal)
{
    // A signal outranks an output error: a SIGINT (2) run returns 130 even if the pipe also
    // closed.
    if (stopSignal != 0)
        return 128 + stopSignal;
    if (outputError == EPIPE)
        return 128 + SIGPIPE;
    if (outputError != 0)
        return 1;
    return commandStatus;
}

int FinishRun(int commandStatus)
{
    FlushStandardOutput();
    const int error = outputError.load();
    // EPIPE means the reader left on purpose, so it gets no message.
    if (error != 0 && error != EPIPE)
        std::fprintf(stderr, "%s (%s)\n", ReadLanguageText("Process", "Message4", "The output cannot be written!").c_str(),
                     std::strerror(error));
    const int signal = StopSignal();
    if (signal != 0)
        std::fprintf(stderr, "%s\n", ReadLanguageText("Process", "Message3", "Interrupted: the run did not finish!").c_str());
    return ExitStatus(commandStatus, error, signal);
}
