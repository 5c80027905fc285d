// The running test's name under Qt Test, for the scratch folders of support/Scratch.h.
#include "support/Scratch.h"

#include <QTest>

std::string CurrentTestName()
{
    const char* function = QTest::currentTestFunction();
    return function ? function : "no_test";
}
