// The program of one folder of tests: runs the registered test class that its first argument
// names (the test file's name, "test_line_watch"), with QTest's own arguments after it. Without
// an argument it lists the classes it holds.
#include "TestRegistry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct RegisteredTest {
    const char* name;
    TestApplication application;
    TestFactory make;
};

// Filled before main by the test files' static initialisers; a function-local static, so that
// its construction does not depend on the order of the files.
std::vector<RegisteredTest>& Registry() {
    static std::vector<RegisteredTest> tests;
    return tests;
}

// "…/tests/quality/test_line_watch.cpp" → "test_line_watch" (the text lives as long as __FILE__).
QByteArray FileStem(const char* file) {
    QByteArray name(file);
    name = name.mid(name.lastIndexOf('/') + 1);
    const qsizetype dot = name.lastIndexOf('.');
    return dot > 0 ? name.left(dot) : name;
}

int Run(const RegisteredTest& test, int argc, char** argv) {
    std::unique_ptr<QCoreApplication> app;
    if (test.application == TestApplication::Widgets) {
        auto widgets = std::make_unique<QApplication>(argc, argv);
        widgets->setAttribute(Qt::AA_Use96Dpi, true);
        app = std::move(widgets);
    } else if (test.application == TestApplication::Core) {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    const std::unique_ptr<QObject> object(test.make());
    return QTest::qExec(object.get(), argc, argv);
}

} // namespace

bool RegisterTestClass(const char* file, TestApplication application, TestFactory make) {
    Registry().push_back({file, application, make});
    return true;
}

int main(int argc, char** argv) {
    const QByteArray wanted = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    for (const RegisteredTest& test : Registry()) {
        if (!wanted.isEmpty() && FileStem(test.name) == wanted) {
            // The class's name takes the program's place, so QTest sees only its own arguments.
            argv[1] = argv[0];
            return Run(test, argc - 1, argv + 1);
        }
    }
    std::fprintf(stderr, "usage: %s TEST [QTest options]; this program holds:\n", argv[0]);
    for (const RegisteredTest& test : Registry())
        std::fprintf(stderr, "  %s\n", FileStem(test.name).constData());
    return 2;
}
