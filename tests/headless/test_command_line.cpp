// The command line: which start each argument list asks for, and the texts shown for it.
#include "headless/CommandLine.h"

#include <QtTest>

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    // Every row gives the full argument list, the expected mode as an int, and the expected error
    // text, which is empty unless the mode is Error.
    void modes_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("error");
        const int window = int(StartMode::Window);
        // No option, "/AUTOSTART" and a toolkit option with its value such as "-session x" all
        // start the window.
        QTest::newRow("nothing") << QStringList{"echolotse"} << window << "";
        QTest::newRow("autostart") << QStringList{"echolotse", "/AUTOSTART"} << window << "";
        QTest::newRow("toolkit option")
            << QStringList{"echolotse", "-session", "x"} << window << "";
        QTest::newRow("headless") << QStringList{"echolotse", "--headless"}
                                  << int(StartMode::Headless) << "";
        QTest::newRow("headless twice") << QStringList{"echolotse", "--headless", "--headless"}
                                        << int(StartMode::Headless) << "";
        // Help wins even after --headless in the same list.
        QTest::newRow("help wins")
            << QStringList{"echolotse", "--headless", "--help"} << int(StartMode::Help) << "";
        QTest::newRow("version") << QStringList{"echolotse", "--version"} << int(StartMode::Version)
                                 << "";
        // A near miss of a known option is still unknown, and the error quotes it as given.
        QTest::newRow("unknown") << QStringList{"echolotse", "--headles"} << int(StartMode::Error)
                                 << "unbekannte Option „--headles“";
        QTest::newRow("unknown after headless")
            << QStringList{"echolotse", "--headless", "--port=1"} << int(StartMode::Error)
            << "unbekannte Option „--port=1“";
        // The first element is taken as the program name, so a lone "--help" asks for nothing.
        QTest::newRow("argument zero is the program") << QStringList{"--help"} << window << "";
        const int report = int(StartMode::Report);
        QTest::newRow("report") << QStringList{"echolotse", "--report", "2026-03-01", "2026-03-03",
                                               "b.pdf"}
                                << report << "";
        // The three words after --report are taken as its arguments, even one that looks like an
        // option. --host may come before --report.
        QTest::newRow("report of a host, a target like an option")
            << QStringList{"echolotse",  "--host",     "h",      "--report",
                           "2026-03-01", "2026-03-03", "--b.pdf"}
            << report << "";
        QTest::newRow("report without its target")
            << QStringList{"echolotse", "--report", "2026-03-01", "2026-03-03"}
            << int(StartMode::Error) << "„--report“ braucht VON BIS DATEI";
        QTest::newRow("report and headless")
            << QStringList{"echolotse", "--headless", "--report", "a", "b", "c"}
            << int(StartMode::Error) << "„--report“ und „--headless“ schließen sich aus";
        QTest::newRow("host alone") << QStringList{"echolotse", "--host", "h"}
                                    << int(StartMode::Error) << "„--host“ gilt nur mit „--report“";
    }
    // The mode is compared as an int because the data column holds StartMode values cast to int.
    void modes() {
        QFETCH(QStringList, arguments);
        QFETCH(int, mode);
        QFETCH(QString, error);
        const CommandLine line = ParseCommandLine(arguments);
        QCOMPARE(int(line.mode), mode);
        QCOMPARE(line.error, error);
    }

    void texts() {
        // The usage line uses the program name passed in.
        QVERIFY(HelpText("echolotse").startsWith("Aufruf: echolotse [OPTION]\n"));
        QVERIFY(HelpText("echolotse").contains("--headless"));
        QVERIFY(HelpText("echolotse").contains("--report VON BIS DATEI [--host HOST]"));
        // The keys that decide who may read the metrics server.
        for (const char* key : {"MetricsTlsCert", "MetricsTlsKey", "MetricsUsers"})
            QVERIFY2(HelpText("echolotse").contains(QLatin1String(key)), key);
        // The version output is a single line of three dotted numbers ending in a newline.
        QVERIFY(VersionOutput().contains(QRegularExpression("^Echolotse \\d+\\.\\d+\\.\\d+\\n$")));
        // The error gets the program name in front and a hint line pointing to --help.
        QCOMPARE(UsageErrorText("echolotse", "unbekannte Option „--x“"),
                 QString("echolotse: unbekannte Option „--x“\n„echolotse --help“ gibt weitere "
                         "Informationen.\n"));
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
