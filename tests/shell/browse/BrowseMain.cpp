// Runs the browse tests in one process, offscreen, with the Confirmation dialog the program keeps.
#include "BrowseSupport.h"
#include "DialogsTest.h"
#include "ResultListTest.h"
#include "RestorePreviewTest.h"
#include "ThoroughTest.h"

#include "shell/dialogs/MessageDialogs.h"
#include "shell/dialogs/Unit4b.h"

#include <QApplication>
#include <QTest>

#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv)
{
    // Settings, the single-instance socket and temporary files stay inside the test's folder.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "TEMP"}) {
        if (const char* folder = std::getenv(name); folder && *folder) {
            std::filesystem::remove_all(folder); // every run starts from fresh settings
            std::filesystem::create_directories(folder);
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        }
    }
    UseTestDesktop(std::string(QUILLORY_TEST_WORK_DIR) + "/desktop");
    QApplication app(argc, argv);
    const auto confirmation = CreateConfirmationDialog();
    int failed = 0;
    {
        DialogsTest test;
        failed += QTest::qExec(&test, argc, argv);
    }
    {
        ResultListTest test;
        failed += QTest::qExec(&test, argc, argv);
    }
    {
        RestorePreviewTest test;
        failed += QTest::qExec(&test, argc, argv);
    }
    {
        ThoroughTest test;
        failed += QTest::qExec(&test, argc, argv);
    }
    return failed == 0 ? 0 : 1;
}
