// How a quillory-cli run ends: standard output that could not be written, a stop by Ctrl-C or
// SIGTERM, and the exit status these make of the command's own.
#pragma once

// Ignores SIGPIPE, so that a reader that went away (find | head -1) shows as a failed write
// (EPIPE) that ends the run quietly, instead of killing the process in the middle of its work.
void IgnoreClosedPipe();

// Flushes stdout. False once standard output could not be written; the first failure is kept.
bool FlushStandardOutput();

// True after a write to standard output failed: scans stop and nothing more is printed there.
bool StandardOutputFailed();

// True after the reader of standard output went away (EPIPE): the run then ends without a word.
bool OutputReaderGone();

// The exit status: 128 + the signal for a run stopped by SIGINT (130) or SIGTERM (143); for a
// closed pipe 141, the status a shell gives any command ended by one; 1 for output that could not
// be written otherwise; else the command's own status.
int ExitStatus(int commandStatus, int outputError, int stopSignal);

// Flushes what is left, says on stderr why the run did not finish (an interrupt, output that
// could not be written; a closed pipe says nothing) and returns the ExitStatus.
int FinishRun(int commandStatus);
