// Fuzzes the reading of a day's log back into samples: never undefined behaviour, every sample
// within the ranges the program writes, every line either a sample or a skip, and the same
// result whatever pieces the bytes arrive in (the reader's chunks).
//
// Input: two bytes that choose where the bytes are cut into pieces, then the log's bytes.
#include "FuzzInput.h"
#include "history/DayLogReader.h"

#include <QDate>

namespace {

QByteArray Listed(const DaySampleSet& set) {
    QByteArray text;
    for (const DaySample& s : set.Samples())
        text += QByteArray::number(s.secondsOfDay) + '/' + QByteArray::number(s.intervalSeconds) +
                '/' + QByteArray::number(s.loggedMs) + ' ';
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const size_t step = size_t(data[0]) % 64 + 1;
    const size_t first = size_t(data[1]);
    const QByteArray bytes(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    const QDate day(2001, 3, 5);

    DayLogParser whole(day);
    whole.Feed(bytes);
    const DayLogReading expected = whole.Finish();
    for (const DaySample& s : expected.samples.Samples()) {
        REQUIRE(s.secondsOfDay < 86400);
        REQUIRE(s.intervalSeconds >= 1);
        REQUIRE(s.loggedMs <= 1000);
    }
    const qsizetype lines = bytes.count('\n') + (bytes.endsWith('\n') || bytes.isEmpty() ? 0 : 1);
    REQUIRE(expected.samples.Size() + expected.skippedLines == lines);

    DayLogParser pieces(day);
    qsizetype at = 0;
    qsizetype next = qsizetype(std::min(first, size_t(bytes.size())));
    while (at < bytes.size()) {
        pieces.Feed(QByteArrayView(bytes).sliced(at, next - at));
        at = next;
        next = std::min(bytes.size(), at + qsizetype(step));
    }
    const DayLogReading reading = pieces.Finish();
    REQUIRE(Listed(reading.samples) == Listed(expected.samples));
    REQUIRE(reading.skippedLines == expected.skippedLines);
    REQUIRE(reading.samples.DayFigures().failures == expected.samples.DayFigures().failures);
    return 0;
}
