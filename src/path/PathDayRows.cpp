/*
 * Writes and reads the path day file's rows. PathDayRow builds one comma-separated row, and
 * ParsePathDayRow checks a row's nine fields strictly against what the writer produces.
 * ParsePathDayFile splits the bytes into lines and puts successive rows with the same second of
 * the day into one group. The number checks refuse signs, exponents and oversized values, so any
 * other line is passed over.
 */
#include "PathDayRows.h"

#include "history/DaySample.h"
#include "probe/IpAddress.h"
#include "probe/Ipv4Text.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kFields = 9;
constexpr qsizetype kLongestRow = 512; // a row is about 60 bytes
constexpr double kLargestMs = 60'000;  // no answer of a hop is waited for that long

// At most nine digits, so the value stays within 999,999,999 and cannot overflow an int. A sign,
// space or empty text is refused, and `largest` is allowed.
std::optional<int> WholeNumber(QByteArrayView text, int largest) {
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value <= largest ? std::optional<int>(value) : std::nullopt;
}

// A round trip as the writer writes it: digits with at most one point, no sign, no exponent.
std::optional<double> MsNumber(QByteArrayView text) {
    if (text.isEmpty() || text.size() > 12)
        return std::nullopt;
    int points = 0;
    for (const char c : text) {
        if (c == '.')
            ++points;
        else if (c < '0' || c > '9')
            return std::nullopt;
    }
    // Refuses "1.2.3", ".5" and "5.", which the writer never produces.
    if (points > 1 || text.front() == '.' || text.back() == '.')
        return std::nullopt;
    bool ok = false;
    const double value = text.toByteArray().toDouble(&ok); // the "C" locale's point, always
    return ok && value <= kLargestMs ? std::optional<double>(value) : std::nullopt;
}

bool IsAddressText(const QString& text) {
    return text == QLatin1String(kNoAddressText) || ParseDottedQuad(text).has_value() ||
           LooksLikeIpv6Address(text);
}

} // namespace

// 12.5 becomes "12.500" and then "12.5"; 12 becomes "12.000", then "12.", then "12". Chopping
// zeros stops at the point, so "10.000" keeps its 1 and 0.
QString PathMsText(double ms) {
    QString text = QString::number(ms, 'f', 3);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

double MedianOf(std::vector<double> values) {
    if (values.empty())
        return 0;
    const size_t middle = values.size() / 2;
    // nth_element leaves the middle-ranked value at `middle` with no larger value before it. For
    // an even count, the largest value in the lower part is the other middle value: with
    // {4,1,3,2}, upper is 3, lower is 2 and the median is 2.5.
    std::nth_element(values.begin(), values.begin() + qsizetype(middle), values.end());
    const double upper = values[middle];
    if (values.size() % 2 != 0)
        return upper;
    const double lower = *std::max_element(values.begin(), values.begin() + qsizetype(middle));
    return (lower + upper) / 2;
}

QString PathDayRow(const QString& timeText, int secondOfDay, const RecordedHop& hop) {
    // A hop with no answer is written with the no-address text and empty times, the only form
    // ParsePathDayRow accepts when lost equals sent.
    const bool answered = hop.sent > hop.lost;
    const QString none;
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9")
        .arg(timeText, QString::number(secondOfDay), QString::number(hop.hop),
             answered ? hop.address : QString::fromLatin1(kNoAddressText),
             QString::number(hop.sent), QString::number(hop.lost),
             answered ? PathMsText(hop.minMs) : none, answered ? PathMsText(hop.medianMs) : none,
             answered ? PathMsText(hop.maxMs) : none);
}

std::optional<ParsedPathDayRow> ParsePathDayRow(QByteArrayView line) {
    if (line.size() > kLongestRow)
        return std::nullopt;
    QByteArrayView fields[kFields];
    qsizetype start = 0;
    for (int i = 0; i < kFields; ++i) {
        // The first eight fields end at a comma and the ninth runs to the line's end. A comma
        // inside the ninth field means there are too many fields.
        const qsizetype comma = i < kFields - 1 ? line.indexOf(',', start) : line.size();
        if (comma < 0)
            return std::nullopt;
        fields[i] = line.sliced(start, comma - start);
        start = comma + 1;
    }
    if (fields[kFields - 1].contains(',') || fields[0].trimmed().isEmpty())
        return std::nullopt;
    // The header line fails here, because "TimeInSec" is not a number.
    const auto second = WholeNumber(fields[1], kDaySeconds - 1);
    const auto hop = WholeNumber(fields[2], kMaxHops);
    const auto sent = WholeNumber(fields[4], 1'000'000);
    const auto lost = WholeNumber(fields[5], 1'000'000);
    const QString address = QString::fromLatin1(fields[3]);
    if (!second || !hop || *hop < 1 || !sent || *sent < 1 || !lost || *lost > *sent ||
        !IsAddressText(address))
        return std::nullopt;
    ParsedPathDayRow row;
    row.secondOfDay = *second;
    row.hop.hop = *hop;
    row.hop.address = address;
    row.hop.sent = *sent;
    row.hop.lost = *lost;
    // An answered row needs a real address and times in the order min ≤ median ≤ max.
    if (*sent > *lost) {
        const auto least = MsNumber(fields[6]);
        const auto median = MsNumber(fields[7]);
        const auto largest = MsNumber(fields[8]);
        if (!least || !median || !largest || *least > *median || *median > *largest ||
            address == QLatin1String(kNoAddressText))
            return std::nullopt;
        row.hop.minMs = *least;
        row.hop.medianMs = *median;
        row.hop.maxMs = *largest;
    } else if (!fields[6].isEmpty() || !fields[7].isEmpty() || !fields[8].isEmpty()) {
        return std::nullopt;
    }
    return row;
}

std::vector<RecordedGroup> ParsePathDayFile(QByteArrayView bytes, const QDate& day) {
    std::vector<RecordedGroup> groups;
    int groupSecond = -1;
    const QDateTime midnight(day, QTime(0, 0));
    qsizetype start = 0;
    // Only lines ending in '\n' are taken; the CR of CR LF is dropped before parsing.
    for (qsizetype end; (end = bytes.indexOf('\n', start)) >= 0; start = end + 1) {
        QByteArrayView line = bytes.sliced(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        const auto row = ParsePathDayRow(line);
        if (!row)
            continue;
        // A new group at another second. Rows at the same second are one minute: a hop balanced
        // over several routers has a row per address, and a restart within the minute wrote
        // the rest of it after the rows of its first part.
        if (row->secondOfDay != groupSecond) {
            groupSecond = row->secondOfDay;
            groups.push_back({midnight.addSecs(row->secondOfDay).toMSecsSinceEpoch(), {}});
        }
        groups.back().hops.push_back(row->hop);
    }
    // A last line without its line end is taken as cut off.
    return groups;
}
