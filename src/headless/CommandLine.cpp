/*
 * Turns the argument list into a start mode and the report's raw values, and builds the texts
 * printed for --help, for --version and for a usage error. ParseCommandLine walks the arguments
 * once, left to right. The checks between options run only after the walk, and nothing here checks
 * dates, hosts or files.
 */
#include "CommandLine.h"

#include "BuildConfig.h"

CommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine result;
    // Index 0 is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!argument.startsWith(QLatin1String("--")))
            continue;
        // Help and version win at once over anything still to come: "--help --bogus" prints the
        // help, while "--bogus --help" is an error because the unknown option is met first.
        if (argument == QLatin1String("--help"))
            return {StartMode::Help, {}};
        if (argument == QLatin1String("--version"))
            return {StartMode::Version, {}};
        if (argument == QLatin1String("--headless")) {
            result.mode = StartMode::Headless;
        } else if (argument == QLatin1String("--report")) {
            // Three values must follow: with [prog, --report, A, B] the size is 4 and 1 + 3 >= 4
            // refuses it; adding C lets it pass.
            if (i + 3 >= arguments.size())
                return {StartMode::Error, QStringLiteral("„--report“ braucht VON BIS DATEI")};
            result.report = arguments.mid(i + 1, 3);
            result.reportTargetIndex = i + 3;
            // The values are skipped, so a value beginning with "--" is taken as a value, not as
            // an option; a second --report replaces the first.
            i += 3;
        } else if (argument == QLatin1String("--host")) {
            if (i + 1 >= arguments.size())
                return {StartMode::Error, QStringLiteral("„--host“ braucht einen Host")};
            result.reportHost = arguments[++i];
        } else
            return {StartMode::Error, QStringLiteral("unbekannte Option „%1“").arg(argument)};
    }
    if (!result.report.isEmpty() && result.mode == StartMode::Headless)
        return {StartMode::Error, QStringLiteral("„--report“ und „--headless“ schließen sich aus")};
    // isNull rather than isEmpty: "--host" followed by an empty argument still counts as given.
    if (!result.reportHost.isNull() && result.report.isEmpty())
        return {StartMode::Error, QStringLiteral("„--host“ gilt nur mit „--report“")};
    // Set after the walk: during the walk, mode records only --headless, which the clash check
    // above depends on.
    if (!result.report.isEmpty())
        result.mode = StartMode::Report;
    return result;
}

QString HelpText(const QString& programName) {
    return QStringLiteral(
               "Aufruf: %1 [OPTION]\n"
               "Misst, wie gut ein Host erreichbar ist: einmal je Intervall eine "
               "ICMP-Echo-Anfrage,\n"
               "das Ergebnis in der Statuszeile, im Tagesdiagramm und in der Protokolldatei des\n"
               "Tages neben dem Programm. Host und Intervall stehen in Echolotse.ini neben dem\n"
               "Programm; kann das Programm seinen Ordner nicht beschreiben (installiert), steht\n"
               "Echolotse.ini in ~/.config/echolotse/ und die Protokolle in\n"
               "~/.local/share/echolotse/.\n"
               "\n"
               "Optionen:\n"
               "      --headless   ohne Fenster messen: jede Messung als Zeile auf der\n"
               "                   Standardausgabe und im Protokoll; SIGHUP liest die\n"
               "                   Einstellungen neu, SIGTERM und SIGINT beenden\n"
               "      --report VON BIS DATEI [--host HOST]\n"
               "                   den Bericht der Tage VON bis BIS (JJJJ-MM-TT) als PDF in\n"
               "                   DATEI schreiben, aus den Protokolldateien neben dem\n"
               "                   Programm (HOST: sonst der Host der Einstellungen); misst\n"
               "                   nicht und schreibt sonst nichts. Umfasst die Tage von der\n"
               "                   ersten bis zur letzten Protokolldatei, höchstens 3660;\n"
               "                   DATEI darf keine Verknüpfung und keine Datei des\n"
               "                   Programms sein\n"
               "      --help       diese Hilfe anzeigen und beenden\n"
               "      --version    Versionsinformation anzeigen und beenden\n"
               "\n"
               "Mit MetricsPort=<Port> unter [Options] dient das Programm die Messwerte unter\n"
               "http://127.0.0.1:<Port>/metrics für Prometheus an (MetricsAddress wählt eine\n"
               "andere Adresse; dort kann ohne Anmeldung jeder, der den Port erreicht, alles\n"
               "lesen, was der Server zeigt). MetricsTlsCert und MetricsTlsKey schalten HTTPS\n"
               "ein, MetricsUsers (Name:bcrypt-Hash, wie htpasswd -nB Name) eine Anmeldung.\n"
               "\n"
               "Exit-Status: 0 bei Erfolg, 1 wenn das Programm in diesem Ordner schon läuft oder\n"
               "nicht starten kann\n"
               "(bei --report: keine Protokolldatei im Zeitraum oder DATEI nicht schreibbar),\n"
               "2 bei falschem Aufruf (bei --report auch ein falsches Datum, mehr als 3660 Tage\n"
               "oder eine abgelehnte DATEI).\n")
        .arg(programName);
}

// Prints the full revision number, not VersionText's letter for the hundreds.
QString VersionOutput() {
    return QStringLiteral("Echolotse %1.%2.%3\n")
        .arg(BuildConfig::kVersionMajor)
        .arg(BuildConfig::kVersionMinor)
        .arg(BuildConfig::kVersionRevision);
}

// The two-argument arg fills %1 and %2 in one pass, so a percent sign inside error is not replaced
// again; %1 appears twice, and both take the program name.
QString UsageErrorText(const QString& programName, const QString& error) {
    return QStringLiteral("%1: %2\n„%1 --help“ gibt weitere Informationen.\n")
        .arg(programName, error);
}
