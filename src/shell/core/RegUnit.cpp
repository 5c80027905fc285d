#include "shell/core/RegUnit.h"

// FIXME: placeholder until the settings store lands.
void InitProgramFolders() {}
void LoadSettings() {}
