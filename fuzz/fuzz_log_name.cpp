// Fuzzes the log's name path: host name -> day file name -> the file found again by that name.
// A host name either writes nothing at all (it cannot be a plain file name) or lands in exactly
// one file directly in the folder, which starts with the header once and gains one row per
// measurement, whatever was left at the name before (nothing, an empty file, a header).
//
// Input: one flags byte (its low two bits: 0 nothing, 1 an empty file, 2 the header, 3 a link
// to a file outside at the name beforehand), then the host name as UTF-8.
#include "FuzzInput.h"
#include "common/Clock.h"
#include "monitor/MonitorState.h"
#include "results/PingLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <climits>

namespace {

class FixedClock final : public Clock {
public:
    QDateTime Now() const override { return QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)); }
};

const QByteArray kHeader = QByteArray(kPingLogHeader) + "\r\n";

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden |
                                  QDir::System);
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    REQUIRE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    REQUIRE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    REQUIRE(file.write(bytes) == bytes.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const int before = data[0] & 3;
    const QString host =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    static QTemporaryDir root; // in $TMPDIR: scripts/fuzz.sh points it at its work folder
    REQUIRE(root.isValid());
    QDir(root.path()).removeRecursively();
    REQUIRE(QDir().mkpath(root.filePath(QStringLiteral("App"))));
    const QString folder = root.filePath(QStringLiteral("App")) + QLatin1Char('/');
    const QString outside = root.filePath(QStringLiteral("outside.csv"));
    WriteFile(outside, "outside\r\n");

    MonitorState state;
    state.HostName = host;
    const FixedClock clock;
    PingLog log(state, clock, [&] { return folder; });
    const QDate day = clock.Now().date();
    const QString path = PingLog::DayFilePath(folder, host, day);

    if (path.isEmpty()) {
        log.AppendPingLog(86399, 1, 5);
        Require(Entries(folder).isEmpty(), "a host name that is no plain file name writes nothing");
        Require(ReadFile(outside) == "outside\r\n", "nothing outside the folder is touched");
        return 0;
    }
    const QString name = PingLog::FileName(host, day);
    Require(path == folder + name && !name.contains(QLatin1Char('/')),
            "the day file lies directly in the folder, under the name made from host and day");
    if (QFile::encodeName(name).size() > NAME_MAX) {
        log.AppendPingLog(86399, 1, 5);
        Require(Entries(folder).isEmpty(), "a name too long for the file system writes nothing");
        return 0;
    }
    if (before == 1) {
        WriteFile(path, QByteArray());
    } else if (before == 2) {
        WriteFile(path, kHeader);
    } else if (before == 3) {
        REQUIRE(QFile::link(outside, path));
    }
    log.AppendPingLog(86399, 1, 5);
    log.AppendPingLog(86399, 1, 1000);
    Require(ReadFile(outside) == "outside\r\n",
            "a link at the day file's name is not written through");
    Require(Entries(folder) == QStringList{name},
            "one file in the folder, under the day file's name");
    if (before == 3) {
        Require(QFileInfo(path).isSymLink(), "the link stays as it was");
        return 0;
    }
    const QByteArray content = ReadFile(path);
    const QList<QByteArray> lines = content.split('\n');
    Require(content.startsWith(kHeader), "the day file starts with its header");
    Require(content.count(kHeader) == 1, "the header is written once: the file is found again");
    Require(lines.size() == 4 && lines[1].endsWith(",86399,1,5\r") &&
                lines[2].endsWith(",86399,1,1000\r") && lines[3].isEmpty(),
            "one row per measurement after the header, each ended by CR LF");
    return 0;
}
