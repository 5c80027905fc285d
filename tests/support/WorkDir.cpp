// Built into each test executable rather than into the support library: the work folder is the
// executable's own, so executables that ctest runs side by side never share scratch files.
#include "support/Scratch.h"

std::filesystem::path WorkDir()
{
    const std::filesystem::path dir(QUILLORY_TEST_WORK_DIR);
    std::filesystem::create_directories(dir);
    return dir;
}
