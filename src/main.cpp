// Program entry: the command line first (--headless, --help, --version); then one program per
// folder, the main window and its start sequence, or the program without a window. The
// window program ends when the main window is unloaded and no other window of it is left.
#include "headless/CommandLine.h"
#include "headless/RunHeadless.h"
#include "ui/RunProgram.h"
#include "ui/SmallImageTransfer.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>

namespace {
constexpr int kExitUsage = 2;

QStringList Arguments(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

void Print(std::FILE* to, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), to);
}
} // namespace

int main(int argc, char* argv[]) {
    const QStringList arguments = Arguments(argc, argv);
    const QString programName =
        arguments.isEmpty() ? QStringLiteral("echolotse") : QFileInfo(arguments[0]).fileName();
    const CommandLine line = ParseCommandLine(arguments);
    switch (line.mode) {
    case StartMode::Help:
        Print(stdout, HelpText(programName));
        return 0;
    case StartMode::Version:
        Print(stdout, VersionOutput());
        return 0;
    case StartMode::Error:
        Print(stderr, UsageErrorText(programName, line.error));
        return kExitUsage;
    case StartMode::Headless: {
        QCoreApplication app(argc, argv);
        return RunHeadless(app);
    }
    case StartMode::Window:
        break;
    }
    SmallImageTransfer imageTransfer;
    QApplication app(argc, argv);
    imageTransfer.ApplicationMade();
    return RunProgram(app);
}
