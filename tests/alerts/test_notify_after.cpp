// The settings key NotifyAfter in a real settings file: the number rules of the other keys
// (under every locale), its default, and that reading never writes it while the menu's
// change writes it and keeps every other line as it was.
#include "../common/LocaleCheck.h"
#include "FileBytes.h"
#include "TempFolder.h"
#include "alerts/NotifyAfterSetting.h"
#include "common/ProfileSettings.h"

#include <QtTest>

class TestNotifyAfter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RequireAskedLocale(); }

    void read_data() {
        QTest::addColumn<QByteArray>("content"); // a null array: no settings file
        QTest::addColumn<int>("expected");
        auto row = [](const char* name, const QByteArray& content, int expected) {
            QTest::newRow(name) << content << expected;
        };
        // Without a file, section or key the value is 3, the same default that a negative number
        // falls back to below.
        row("no file", QByteArray(), 3);
        row("no key", "[Options]\r\nInterval=6\r\n", 3);
        row("key in another section", "[Other]\r\nNotifyAfter=5\r\n", 3);
        row("5", "[Options]\r\nNotifyAfter=5\r\n", 5);
        row("1", "[Options]\r\nNotifyAfter=1\r\n", 1);
        row("0 switches off", "[Options]\r\nNotifyAfter=0\r\n", 0);
        // An empty or non-numeric value is not treated as absent: it reads as 0 and so switches
        // notifications off.
        row("empty value reads as 0", "[Options]\r\nNotifyAfter=\r\n", 0);
        row("no number reads as 0", "[Options]\r\nNotifyAfter=oft\r\n", 0);
        row("case of the key", "[options]\r\nnotifyafter=4\r\n", 4);
        row("leading blanks", "[Options]\r\nNotifyAfter=   7\r\n", 7);
        row("text after the number", "[Options]\r\nNotifyAfter=4 Messungen\r\n", 4);
        // Halves round to even, so 2.5 gives 2 while 3.5 gives 4.
        row("2.5 to even", "[Options]\r\nNotifyAfter=2.5\r\n", 2);
        row("3.5 to even", "[Options]\r\nNotifyAfter=3.5\r\n", 4);
        // The number ends at the comma whatever the locale, so 4,9 is read as 4 and not rounded to
        // 5.
        row("decimal comma is no point", "[Options]\r\nNotifyAfter=4,9\r\n", 4);
        row("0.4 rounds to off", "[Options]\r\nNotifyAfter=0.4\r\n", 0);
        row("negative: the default", "[Options]\r\nNotifyAfter=-2\r\n", 3);
        // Reading stops at the e, so only the 1 counts and no overflow to infinity occurs.
        row("no exponent", "[Options]\r\nNotifyAfter=1e400\r\n", 1);
        // A number too large for an int is held at the largest 32-bit value instead of wrapping.
        row("beyond 32 bits", "[Options]\r\nNotifyAfter=99999999999\r\n", 2147483647);
    }
    void read() {
        QFETCH(QByteArray, content);
        QFETCH(int, expected);
        TempFolder folder;
        const QString path = folder.File(QStringLiteral("Echolotse.ini"));
        // A null array, and not merely an empty one, stands for no file; an empty literal would
        // still write a zero-byte file, so the row "no file" must use QByteArray().
        if (!content.isNull())
            WriteBytes(path, content);
        ProfileSettings profile;
        // ReadNotifyAfter gets only the profile, so the file is made known by reading some other
        // key first; reading Interval rather than NotifyAfter keeps this setup from touching the
        // key under test.
        profile.ReadProfileString(QStringLiteral("Options"), QStringLiteral("Interval"),
                                  QStringLiteral("-1"), path); // remembers the file
        QCOMPARE(ReadNotifyAfter(profile), expected);
        // Reading leaves the file as it was, or absent.
        QCOMPARE(QFile::exists(path), !content.isNull());
        if (!content.isNull())
            QCOMPARE(ReadBytes(path), content);
    }

    void write_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("expected");
        // The CRLF line ends, the comment line and the blanks around the value of Server must stay
        // byte for byte; the new key goes at the end of its section.
        QTest::newRow("added to the section, other lines kept")
            << QByteArray("; mine\r\n[Options]\r\nInterval=6\r\nServer= a \r\n") << 0
            << QByteArray("; mine\r\n[Options]\r\nInterval=6\r\nServer= a \r\nNotifyAfter=0\r\n");
        // An existing key keeps its place, so Interval stays after it.
        QTest::newRow("replaces the value in place")
            << QByteArray("[Options]\r\nNotifyAfter=0\r\nInterval=6\r\n") << 5
            << QByteArray("[Options]\r\nNotifyAfter=5\r\nInterval=6\r\n");
    }
    void write() {
        QFETCH(QByteArray, content);
        QFETCH(int, count);
        QFETCH(QByteArray, expected);
        TempFolder folder;
        const QString path = folder.File(QStringLiteral("Echolotse.ini"));
        WriteBytes(path, content);
        ProfileSettings profile;
        profile.ReadProfileString(QStringLiteral("Options"), QStringLiteral("Interval"),
                                  QStringLiteral("-1"), path);
        WriteNotifyAfter(profile, count);
        QCOMPARE(ReadBytes(path), expected);
        // The written count reads back unchanged, including 0.
        QCOMPARE(ReadNotifyAfter(profile), count);
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestNotifyAfter)
#include "test_notify_after.moc"
