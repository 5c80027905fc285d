// Ctrl-C and SIGTERM in quillory-cli: a request to stop that the scans, the restore and the exit
// status read, instead of the signal ending the process in the middle of its work.
#pragma once

// Makes Ctrl-C (SIGINT) and SIGTERM stop requests instead of ending the process. Any thread may
// ask. Clearing forgets a Ctrl-C's request, never SIGTERM's.
void InstallStopRequestHandler();
bool StopRequested();
void ClearStopRequest();
// The signal that asked for a stop during this run (SIGTERM before SIGINT), 0 when none did.
int StopSignal();
