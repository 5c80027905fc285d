// The running test's name under GoogleTest, for the scratch folders of support/Scratch.h.
#include "support/Scratch.h"

#include <gtest/gtest.h>

std::string CurrentTestName()
{
    std::string test = "no_test";
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        test = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised tests have "/" in their names.
    for (char& c : test)
        if (c == '/')
            c = '_';
    return test;
}
