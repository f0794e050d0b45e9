// Program entry: the command line first (--headless, --report, --help, --version); then one program
// per folder, the main window and its start sequence, or the program without a window. The window
// program ends when the main window is unloaded and no other window of it is left.
#include "common/AppFolder.h"
#include "common/FilePlaces.h"
#include "common/ProfileSettings.h"
#include "headless/CommandLine.h"
#include "headless/RunHeadless.h"
#include "report/ReportCommand.h"
#include "system/LoadSettings.h"
#include "system/ProgramOwnFiles.h"
#include "ui/RunProgram.h"
#include "ui/SmallImageTransfer.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

namespace {
constexpr int kExitUsage = 2;

QStringList Arguments(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Qt's own warnings (a missing XDG_RUNTIME_DIR on a server, fonts) are not the report's
// business: a cron job's mail holds only what the report says.
void QuietQtWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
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
        // The web page's pictures need fonts and a painter, never a display: the offscreen
        // platform, whatever the environment names. Qt's own warnings (a missing
        // XDG_RUNTIME_DIR on a server) stay out of the journal's status lines.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler(QuietQtWarnings);
        QGuiApplication app(argc, argv);
        return RunHeadless(app);
    }
    case StartMode::Report: {
        // A report needs fonts and a painter, never a display: the offscreen platform.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler(QuietQtWarnings);
        QGuiApplication app(argc, argv);
        // The logs and the settings where this program keeps them (beside it, or the user's
        // folders for an installed program).
        const FilePlaces& places = ThisProgramsPlaces();
        if (!places.CanRun()) {
            Print(stderr, QStringLiteral("%1: %2\n").arg(programName, places.problem));
            return 1;
        }
        ProfileSettings profile;
        // The target as the shell handed it over: a folder name that is not UTF-8 stays itself.
        const QByteArray target(argv[line.reportTargetIndex]);
        const ReportOutcome outcome = RunReportCommand(
            {line.report[0], line.report[1], target, line.reportHost}, places.DataFolder(), profile,
            places.SettingsFolder() + SettingsFileName(), ProgramOwnFiles::OfThisProgram());
        if (!outcome.message.isEmpty())
            Print(stderr, QStringLiteral("%1: %2\n").arg(programName, outcome.message));
        return outcome.exitStatus;
    }
    case StartMode::Window:
        break;
    }
    SmallImageTransfer imageTransfer;
    QApplication app(argc, argv);
    imageTransfer.ApplicationMade();
    return RunProgram(app);
}
