// Disk faults under the settings file and the log's line appends: a folder that takes no new
// file (written in place, as an ordinary user) and a full disk (a tiny tmpfs in a private mount
// namespace of a forked child). The settings file is never cut or left with an old tail, a log
// keeps whole lines only, and a log file whose first line could not be written is not left
// behind empty.
#include "FileBytes.h"
#include "RunInChild.h"
#include "TempFolder.h"
#include "common/AppendLine.h"
#include "common/IniFile.h"
#include "common/IniFileOnDisk.h"

#include <QFile>
#include <QTest>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

const QByteArray kBefore = "; von Hand\r\n[Options]\r\nServer=127.0.0.1\r\nInterval=0\r\n";

// Makes the folder a tmpfs of 16 KiB in a private mount namespace of the calling (child)
// process, holding the given file, and fills what is left. False when that cannot be done.
bool MountFullDisk(const QString& folder, const QString& fileName, const QByteArray& content) {
    const QByteArray where = QFile::encodeName(folder);
    if (unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("echolotse-full", where.constData(), "tmpfs", 0, "size=16k,mode=0777") != 0)
        return false;
    if (!TryWriteBytes(folder + QLatin1Char('/') + fileName, content))
        return false;
    QFile filler(folder + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'x');
    while (filler.write(block) > 0) {
    }
    return true;
}

bool CanMount() {
    return geteuid() == 0;
}

} // namespace

class TestDiskFaults : public QObject {
    Q_OBJECT
private slots:
    void SettingsWrittenInPlace_data();
    void SettingsWrittenInPlace();
    void SettingsOnFullDisk_data();
    void SettingsOnFullDisk();
    void LogLinesOnFullDisk();
    void NewLogOnFullDiskLeavesNoFile();
};

// A folder that takes no new file: the settings file is overwritten and cut to its new length,
// whether the new text is shorter, as long or longer.
void TestDiskFaults::SettingsWrittenInPlace_data() {
    QTest::addColumn<QString>("server");
    QTest::newRow("shorter") << "a";
    QTest::newRow("as long") << "localhost";
    QTest::newRow("longer") << "ein-viel-laengerer-name.example";
    QTest::newRow("empty") << "";
}

void TestDiskFaults::SettingsWrittenInPlace() {
    QFETCH(QString, server);
    TempFolder folder;
    const QString path = folder.File(QStringLiteral("Echolotse.ini"));
    QVERIFY(TryWriteBytes(path, kBefore));
    const QByteArray folderName = QFile::encodeName(folder.dir.path());
    QCOMPARE(chmod(QFile::encodeName(path).constData(), 0666), 0);
    QCOMPARE(chmod(folderName.constData(), 0555), 0);
    // As a user types: every prefix of the new name is written in turn.
    const int result = RunAsNobody([&] {
        for (qsizetype length = 0; length <= server.size(); ++length) {
            if (!IniWriteValue(path, QStringLiteral("Options"), QStringLiteral("Server"),
                               server.left(length)))
                return 1;
        }
        return 0;
    });
    chmod(folderName.constData(), 0700);
    QCOMPARE(result, 0);
    QCOMPARE(ReadBytes(path),
             IniSetValue(kBefore, QStringLiteral("Options"), QStringLiteral("Server"), server));
}

// A full disk: a write that needs more room fails and the file stays byte for byte, also where
// it would be written in place; a write that needs no more room still succeeds in place.
void TestDiskFaults::SettingsOnFullDisk_data() {
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::newRow("replaced through a temp file") << false;
    QTest::newRow("written in place") << true;
}

void TestDiskFaults::SettingsOnFullDisk() {
    QFETCH(bool, readOnlyFolder);
    if (!CanMount())
        QSKIP("a tmpfs needs root");
    // A settings file of exactly one page: one byte more needs a page the disk does not have.
    QByteArray before = kBefore + "Pad=";
    before += QByteArray(4096 - before.size() - 2, 'p') + "\r\n";
    TempFolder folder;
    const QString path = folder.dir.path() + QStringLiteral("/Echolotse.ini");
    const int result = RunInChild([&] {
        if (!MountFullDisk(folder.dir.path(), QStringLiteral("Echolotse.ini"), before))
            return 10;
        if (readOnlyFolder) {
            if (chmod(QFile::encodeName(path).constData(), 0666) != 0 ||
                chmod(QFile::encodeName(folder.dir.path()).constData(), 0555) != 0 ||
                !DropToNobody())
                return 11;
        }
        const QString longer = QStringLiteral("ein-viel-laengerer-name.example");
        if (IniWriteValue(path, QStringLiteral("Options"), QStringLiteral("Server"), longer))
            return 1; // reported as written
        if (ReadBytes(path) != before)
            return 2; // changed or cut
        if (readOnlyFolder) {
            if (!IniWriteValue(path, QStringLiteral("Options"), QStringLiteral("Server"), "a"))
                return 3;
            if (ReadBytes(path) != IniSetValue(before, "Options", "Server", "a"))
                return 4;
        }
        return 0;
    });
    QCOMPARE(result, 0);
}

// Rows appended while the disk fills: each row is there whole or not at all.
void TestDiskFaults::LogLinesOnFullDisk() {
    if (!CanMount())
        QSKIP("a tmpfs needs root");
    TempFolder folder;
    const QString name = QStringLiteral("ROUTER@2001.03.05-PINGPROTOKOLL.CSV");
    const QString path = folder.dir.path() + QLatin1Char('/') + name;
    // The log fills its page up to 25 bytes: one row of 20 bytes fits, the next is cut.
    QByteArray log = "Time,TimeInSec,IntervalInSec,PingInMilliSec\r\n";
    log += "10:15:00,36900,1,";
    log += QByteArray(4096 - 25 - log.size() - 2, '0') + "\r\n";
    const int result = RunInChild([&] {
        if (!MountFullDisk(folder.dir.path(), name, log))
            return 10;
        for (int i = 0; i < 5; ++i)
            AppendLine(QStringLiteral("10:15:0%1,36901,1,23").arg(i), path);
        const QByteArray after = ReadBytes(path);
        if (after != log + "10:15:00,36901,1,23\r\n")
            return 1;
        return 0;
    });
    QCOMPARE(result, 0);
}

// A day's first line that cannot be written leaves no empty file behind: otherwise the next
// row, once there is room, would start a log without its header.
void TestDiskFaults::NewLogOnFullDiskLeavesNoFile() {
    if (!CanMount())
        QSKIP("a tmpfs needs root");
    TempFolder folder;
    const QString path = folder.dir.path() + QStringLiteral("/ROUTER@2001.03.06-PINGPROTOKOLL.CSV");
    const int result = RunInChild([&] {
        if (!MountFullDisk(folder.dir.path(), QStringLiteral("Echolotse.ini"), kBefore))
            return 10;
        AppendLine(QStringLiteral("Time,TimeInSec,IntervalInSec,PingInMilliSec"), path);
        return QFile::exists(path) ? 1 : 0;
    });
    QCOMPARE(result, 0);
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestDiskFaults)
#include "test_disk_faults.moc"
