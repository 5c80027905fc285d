// Per-user settings and the program's folders.
#pragma once

#include <string>

// Computes ProgramFolder, the default RestoreFolder and TempFolder.
void InitProgramFolders();
// Reads the settings, seeding those that are missing.
void LoadSettings();
