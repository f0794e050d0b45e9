// The version texts of the info dialog and the mail subject, and the program's own path.
#include "common/ProgramPath.h"
#include "common/VersionText.h"
#include "common/WindowsVersionText.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

#include <sys/utsname.h>

class TestVersion : public QObject {
    Q_OBJECT

private slots:
    // Rows expect no letter below revision 100; from there, revision/100 rounded half to even
    // picks the letter, with 1 as A. For example, 150 gives 1.5 and rounds to 2 (B), 250 gives 2.5
    // and also rounds to 2 (B), and 350 gives 3.5 and rounds to 4 (D).
    void versionText_data() {
        QTest::addColumn<int>("revision");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << QStringLiteral(" (V1.0)");
        QTest::newRow("99") << 99 << QStringLiteral(" (V1.0)");
        QTest::newRow("100") << 100 << QStringLiteral(" (V1.0 A)");
        QTest::newRow("149") << 149 << QStringLiteral(" (V1.0 A)");
        QTest::newRow("150 half to even") << 150 << QStringLiteral(" (V1.0 B)");
        QTest::newRow("250 half to even") << 250 << QStringLiteral(" (V1.0 B)");
        QTest::newRow("251") << 251 << QStringLiteral(" (V1.0 C)");
        QTest::newRow("349") << 349 << QStringLiteral(" (V1.0 C)");
        QTest::newRow("350 half to even") << 350 << QStringLiteral(" (V1.0 D)");
    }

    void versionText() {
        QFETCH(int, revision);
        QFETCH(QString, text);
        QCOMPARE(VersionText(1, 0, revision), text);
    }

    // The no-argument form must give the same text as major 1, minor 0 and a revision between 100
    // and 149 in the rows above.
    void versionTextOfThisBuild() { QCOMPARE(VersionText(), QStringLiteral(" (V1.0 A)")); }

    void systemVersionText_data() {
        QTest::addColumn<uint>("platformId");
        QTest::addColumn<uint>("major");
        QTest::addColumn<uint>("minor");
        QTest::addColumn<uint>("build");
        QTest::addColumn<QString>("text");
        QTest::newRow("separate fields") << 2u << 5u << 1u << 2600u << QStringLiteral("5.1.2600");
        // All-zero fields, as left by a failed query, still give a full three-part text rather
        // than an empty one.
        QTest::newRow("failed query") << 0u << 0u << 0u << 0u << QStringLiteral("0.0.0");
        // With platform 1, the expected text is built from the build field alone and the 9s are
        // ignored. 0x040A08AE splits into top byte 0x04 = 4, next byte 0x0A = 10 and low 16 bits
        // 0x08AE = 2222.
        QTest::newRow("packed build field")
            << 1u << 9u << 9u << 0x040A08AEu << QStringLiteral("4.10.2222");
        // 0x1FF keeps its low byte 0xFF = 255, 0x102 keeps 0x02 = 2, and 0x12345 keeps 0x2345 =
        // 9029.
        QTest::newRow("parts cut to 8, 8 and 16 bits")
            << 2u << 0x1FFu << 0x102u << 0x12345u << QStringLiteral("255.2.9029");
    }

    void systemVersionText() {
        QFETCH(uint, platformId);
        QFETCH(uint, major);
        QFETCH(uint, minor);
        QFETCH(uint, build);
        QFETCH(QString, text);
        QCOMPARE(WindowsVersionText(SystemVersion{platformId, major, minor, build}), text);
    }

    // Rows expect only the leading dotted numbers to be kept, at most three of them. A missing
    // part becomes 0, and a first part too large for a byte comes out as 255.
    void kernelRelease_data() {
        QTest::addColumn<QByteArray>("release");
        QTest::addColumn<QString>("text");
        QTest::newRow("Debian") << QByteArray("6.1.0-18-amd64") << QStringLiteral("6.1.0");
        QTest::newRow("four parts")
            << QByteArray("5.15.153.1-microsoft-standard-WSL2") << QStringLiteral("5.15.153");
        QTest::newRow("patch with suffix")
            << QByteArray("6.8.12+bpo-amd64") << QStringLiteral("6.8.12");
        QTest::newRow("two parts") << QByteArray("4.4-rc1") << QStringLiteral("4.4.0");
        QTest::newRow("no number") << QByteArray("unknown") << QStringLiteral("0.0.0");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("0.0.0");
        QTest::newRow("huge number") << QByteArray("99999999999.1.2") << QStringLiteral("255.1.2");
    }

    void kernelRelease() {
        QFETCH(QByteArray, release);
        QFETCH(QString, text);
        QCOMPARE(WindowsVersionText(ParseKernelRelease(release)), text);
    }

    // The running kernel's text is checked only for its three-number shape and its major.minor
    // prefix, since the patch part may have been cut.
    void runningKernel() {
        utsname names{};
        QCOMPARE(uname(&names), 0);
        const QString text = WindowsVersionText();
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(text).hasMatch(),
                 qPrintable(text));
        QVERIFY2(
            QString::fromLatin1(names.release).startsWith(text.section(QLatin1Char('.'), 0, 1)),
            qPrintable(text));
    }

    void programPath() {
        const QString path = ProgramPath();
        QVERIFY(QFileInfo(path).isAbsolute());
        // canonicalFilePath resolves links and relative parts of the launch argument, so the two
        // paths must match exactly.
        QCOMPARE(path, QFileInfo(QCoreApplication::arguments().first()).canonicalFilePath());
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestVersion)
#include "test_version.moc"
