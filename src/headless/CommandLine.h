// The program's command line: the options it knows and what each asks for. main() reads it
// before anything else starts. Single-dash arguments (the autostart entry's "/AUTOSTART",
// the toolkit's own "-platform" and the like) are not options of ours and are left alone.
#pragma once

#include <QString>
#include <QStringList>

enum class StartMode { Window, Headless, Report, Help, Version, Error };

struct CommandLine {
    StartMode mode = StartMode::Window;
    QString error; // with StartMode::Error: what to tell the user
    // With StartMode::Report: "--report VON BIS DATEI [--host HOST]" as given (checked later).
    QStringList report; // VON, BIS, DATEI
    // The index of DATEI among the arguments, so that the caller can take its bytes as given.
    qsizetype reportTargetIndex = -1;
    QString reportHost;
};

CommandLine ParseCommandLine(const QStringList& arguments);

// The texts of --help and --version, and the line for an unknown option; German, as the
// platform's command-line tools print them.
QString HelpText(const QString& programName);
QString VersionOutput();
QString UsageErrorText(const QString& programName, const QString& error);
