// Scratch folders of the tests. ctest runs the tests of one executable side by side, each in a
// process of its own, so every folder here is private to an executable, a process or a test.
#pragma once

#include <filesystem>
#include <string>

// The work folder of this test executable (QUILLORY_TEST_WORK_DIR), created on first use.
std::filesystem::path WorkDir();

// The work folder all test executables share; fixtures built there are read, never changed.
std::filesystem::path SharedWorkDir();

// A folder of this process alone, removed when the process ends.
std::filesystem::path ScratchDir();

// ScratchDir() / name with nothing there yet.
std::string ScratchPath(const std::string& name);

// The running test's name, made a plain folder name: "Suite.Test" under GoogleTest, the test
// function under Qt Test, "no_test" outside a test. Each framework's test programs link their own.
std::string CurrentTestName();

// A fresh empty folder of the running test: WorkDir() / CurrentTestName() / name.
std::string FreshFolder(const std::string& name);

// A fresh folder under /tmp that every user may enter (mode 0755), for tests in which a second
// user takes part: the build tree may lie where that user cannot reach. Removed when the process
// ends.
std::string ReachableFolder(const std::string& name);

// A fresh home folder for the running test with an empty "config" inside, made HOME and
// XDG_CONFIG_HOME of this process, so that settings never touch another test's or the user's.
// The locale variables are cleared, so that a first start is an English one.
std::filesystem::path MakeScratchHome();
