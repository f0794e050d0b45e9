// Test support: several test classes in one program. Each test file registers its class with
// one of the ECHOLOTSE_TEST_*MAIN macros (in place of QTest's own), and the program of its
// folder (TestRoomMain.cpp) runs the class that its first argument names; CTest runs one class
// per test, so each keeps its own process, application object and environment.
#pragma once

#include <QObject>

enum class TestApplication {
    None,    // no application object (QTEST_APPLESS_MAIN)
    Core,    // QCoreApplication (QTEST_GUILESS_MAIN)
    Widgets, // QApplication at 96 dpi (QTEST_MAIN)
};

using TestFactory = QObject* (*)();

// Called before main by the macros below; the name is the test file's name without its folder
// and ending ("test_line_watch"). Always true.
bool RegisterTestClass(const char* file, TestApplication application, TestFactory make);

#define ECHOLOTSE_TEST_REGISTER(Class, application)                                                \
    namespace {                                                                                    \
    const bool registered##Class =                                                                 \
        RegisterTestClass(__FILE__, application, []() -> QObject* { return new Class; });          \
    }

#define ECHOLOTSE_TEST_MAIN(Class) ECHOLOTSE_TEST_REGISTER(Class, TestApplication::Widgets)
#define ECHOLOTSE_TEST_GUILESS_MAIN(Class) ECHOLOTSE_TEST_REGISTER(Class, TestApplication::Core)
#define ECHOLOTSE_TEST_APPLESS_MAIN(Class) ECHOLOTSE_TEST_REGISTER(Class, TestApplication::None)
