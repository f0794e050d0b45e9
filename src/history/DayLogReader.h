// Reads a day's log file back into its samples. Rows that do not parse — a line cut off by a
// crash or a full disk, garbage, a header in the middle, a row another program changed — are
// skipped without a word; a missing or unreadable file gives no samples. A pure function of
// the file: any thread may call it.
#pragma once

#include "DaySampleSet.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <atomic>
#include <optional>

// At most this many rows are kept from one file (about 8 MB of samples, eleven days at one
// second); a file beyond it is not a day of this program's rows.
inline constexpr qsizetype kMaxRowsPerFile = 1'000'000;

// At most this much of one file is read: a day at one-second rows is under 2 MB, so a larger
// file is not one day of this program's rows (a sparse or runaway file); the rest is passed
// over and the reading says how much.
inline constexpr qint64 kDayLogReadLimit = 8LL * 1024 * 1024;

struct DayLogReading {
    DaySampleSet samples;
    bool opened = false;     // the file existed and could be read
    qint64 skippedLines = 0; // lines that were not rows (the header included)
    // The file as it was when reading began, so that a cache can tell whether it changed.
    qint64 fileSize = -1;
    QDateTime modified;
    // Bytes the reading was asked for but passed over at kDayLogReadLimit (0: none).
    qint64 passedOverBytes = 0;
};

// One line of the log, without its line end: a row "time,seconds,interval,ms" with a time
// text and three whole numbers in the ranges the program writes (seconds 0-86399, interval
// 1-65535, ms 0-1000). nullopt for anything else.
std::optional<DaySample> ParseLogRow(QByteArrayView line);

// Turns a log's bytes, fed in pieces cut anywhere, into samples: the same samples whatever
// the pieces. ReadDayLog feeds it a file; other sources (a test, a fuzzer) feed it bytes.
class DayLogParser {
public:
    explicit DayLogParser(QDate day, qsizetype expectedRows = 0);
    void Feed(QByteArrayView bytes);
    // The end of the bytes: a last line without its line end is taken as cut off.
    DayLogReading Finish();

private:
    void TakeLine(QByteArrayView line);

    DayLogReading reading_;
    QByteArray pending_;    // the start of a line whose end is in the next piece
    bool overlong_ = false; // the current line is far longer than any row: garbage
};

// The samples of the file at path for day. Only the first byteLimit bytes are read when it is
// not negative (the rows that were there when the caller looked), and never more than
// kDayLogReadLimit; a last line without its line end is taken as cut off and skipped. Only an
// ordinary file is read, decided on the opened handle: a pipe or a device at the name gives
// nothing and never blocks. When abandon is given and becomes true, the reading stops within
// one chunk (its result is then incomplete and meant to be dropped).
DayLogReading ReadDayLog(const QString& path, QDate day, qint64 byteLimit = -1,
                         const std::atomic<bool>* abandon = nullptr);
