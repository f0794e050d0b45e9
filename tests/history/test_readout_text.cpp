// The readout's German texts: a pixel column's span of the day, its measurements and the
// day's figures, for columns with replies, failures, both and nothing; the same under every
// locale the program runs in.
#include "history/DaySampleSet.h"
#include "history/ReadoutText.h"

#include <QTest>

namespace {

// Builds a set with one one-second sample per value at seconds 0, 1, 2 and so on, so each value is
// its own measurement, and returns the whole day's figures; -1 is stored as a failure.
RoundTripFigures FiguresOf(std::initializer_list<int> values) {
    DaySampleSet set;
    qint32 second = 0;
    for (int v : values)
        set.Add(DaySample::FromMeasurement(second++, 1, v));
    return set.DayFigures();
}

} // namespace

class TestReadoutText : public QObject {
    Q_OBJECT
private slots:
    void Columns_data();
    void Columns();
    void ColumnsCoverTheDay();
    void ColumnText_data();
    void ColumnText();
    void DayText_data();
    void DayText();
    void WholeText();
};

// The canvas's 533 columns over 86,400 s: 162.1 s each.
void TestReadoutText::Columns_data() {
    // Column c starts at floor(86400 * c / 533) and ends just before 86400 * (c + 1) / 533. Column
    // 266 gives 43118.95 and 43281.05, so seconds 43118 to 43281, shown as 11:58–12:01. Column
    // boundaries fall inside seconds, so neighbouring columns share one second (162 below). The
    // last column ends at 86399, printed as 24:00, and columns outside 0..532 are clamped to the
    // nearest edge.
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("span");
    QTest::newRow("first") << 0 << 0 << 162 << QString::fromUtf8("00:00–00:02");
    QTest::newRow("second shares the straddled second")
        << 1 << 162 << 324 << QString::fromUtf8("00:02–00:05");
    QTest::newRow("noon") << 266 << 43118 << 43281 << QString::fromUtf8("11:58–12:01");
    QTest::newRow("14 h") << 311 << 50413 << 50575 << QString::fromUtf8("14:00–14:02");
    QTest::newRow("last ends at midnight")
        << 532 << 86237 << 86399 << QString::fromUtf8("23:57–24:00");
    QTest::newRow("beyond the right edge is the last")
        << 600 << 86237 << 86399 << QString::fromUtf8("23:57–24:00");
    QTest::newRow("left of the edge is the first")
        << -3 << 0 << 162 << QString::fromUtf8("00:00–00:02");
}

void TestReadoutText::Columns() {
    QFETCH(int, column);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QString, span);
    const ColumnSeconds s = SecondsOfColumn(column, 533);
    QCOMPARE(s.first, first);
    QCOMPARE(s.last, last);
    QCOMPARE(SpanText(s), span);
}

// Every second of the day lies in a column, and a column's seconds are those its stretch
// touches (86400 * c / 533 up to 86400 * (c + 1) / 533).
void TestReadoutText::ColumnsCoverTheDay() {
    // next is the first second not yet covered; s.first <= next allows the one shared second but
    // no gap.
    qint32 next = 0;
    for (int c = 0; c < 533; ++c) {
        const ColumnSeconds s = SecondsOfColumn(c, 533);
        QVERIFY(s.first <= next);
        // These checks pin first to floor(86400 * c / 533) and last to the ceiling of 86400 * (c +
        // 1) / 533 minus one. Since 533 and 86400 share no factor, that is the floor except for
        // the last column, whose end 86400 is whole.
        QVERIFY(s.first * 533 <= 86400 * c && (s.first + 1) * 533 > 86400 * c);
        QVERIFY(s.last * 533 < 86400 * (c + 1) && (s.last + 1) * 533 >= 86400 * (c + 1));
        next = s.last + 1;
    }
    // After column 532 the next uncovered second must be exactly the day's end.
    QCOMPARE(next, 86400);
}

// The span is seconds 50700 to 50820 (14:05:00 to 14:07:00). A column text gives counts with
// singular forms (1 Messung, 1 Fehlschlag), then smallest, median and largest reply, with no mean
// or loss. Failures never enter the times, so 10, -1, 15 has median (10 + 15) / 2, printed with a
// decimal comma as 12,5.
void TestReadoutText::ColumnText_data() {
    QTest::addColumn<RoundTripFigures>("figures");
    QTest::addColumn<QString>("text");
    const QString span = QString::fromUtf8("14:05–14:07\n");
    QTest::newRow("replies") << FiguresOf({12, 30, 15})
                             << span +
                                    QString::fromUtf8(
                                        "3 Messungen, 0 Fehlschläge\nAntwortzeit: kleinste 12 ms, "
                                        "Median 15 ms, größte 30 ms");
    QTest::newRow("one reply") << FiguresOf({4})
                               << span +
                                      QString::fromUtf8("1 Messung, 0 Fehlschläge\nAntwortzeit: "
                                                        "kleinste 4 ms, Median 4 ms, größte 4 ms");
    QTest::newRow("failures only")
        << FiguresOf({-1, -1})
        << span + QString::fromUtf8("2 Messungen, 2 Fehlschläge\nKeine Antwort");
    QTest::newRow("both, even count")
        << FiguresOf({10, -1, 15})
        << span +
               QString::fromUtf8("3 Messungen, 1 Fehlschlag\nAntwortzeit: kleinste 10 ms, Median "
                                 "12,5 ms, größte 15 ms");
    QTest::newRow("nothing") << RoundTripFigures{}
                             << span + QString::fromUtf8("Keine Messung in dieser Zeit");
}

void TestReadoutText::ColumnText() {
    QFETCH(RoundTripFigures, figures);
    QFETCH(QString, text);
    QCOMPARE(ColumnReadoutText({50700, 50820}, figures), text);
}

// 10, 20, -1, 40, 12 leaves the replies 10, 12, 20, 40: median (12 + 20) / 2 = 16, mean 82 / 4 =
// 20.5, loss 1 of 5 = 20.0 %. With no measurement yet, neither loss nor a time line is shown.
void TestReadoutText::DayText_data() {
    QTest::addColumn<RoundTripFigures>("figures");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing yet") << RoundTripFigures{}
                                 << QString::fromUtf8("Heute: 0 Messungen, 0 Fehlschläge");
    QTest::newRow("replies and a failure")
        << FiguresOf({10, 20, -1, 40, 12})
        << QString::fromUtf8(
               "Heute: 5 Messungen, 1 Fehlschlag, Verlust 20,0 %\n"
               "Antwortzeit: kleinste 10 ms, Median 16 ms, Mittelwert 20,5 ms, größte 40 ms");
    QTest::newRow("all lost")
        << FiguresOf({-1, -1, -1})
        << QString::fromUtf8("Heute: 3 Messungen, 3 Fehlschläge, Verlust 100,0 %\nKeine Antwort");
    // Set by hand: loss 3 / 86400 is about 0.0035 % and prints with one decimal as 0,0; the mean
    // 1.24 becomes 1,2, and 86400 is grouped as 86.400.
    RoundTripFigures many;
    many.measurements = 86400;
    many.failures = 3;
    many.lossPercent = 100.0 * 3 / 86400;
    many.leastMs = 0;
    many.medianMs = 1;
    many.meanMs = 1.24;
    many.largestMs = 480;
    QTest::newRow("a full day, thousands grouped")
        << many
        << QString::fromUtf8(
               "Heute: 86.400 Messungen, 3 Fehlschläge, Verlust 0,0 %\n"
               "Antwortzeit: kleinste 0 ms, Median 1 ms, Mittelwert 1,2 ms, größte 480 ms");
}

void TestReadoutText::DayText() {
    QFETCH(RoundTripFigures, figures);
    QFETCH(QString, text);
    QCOMPARE(DayReadoutText(figures), text);
}

void TestReadoutText::WholeText() {
    // Column text, a blank line, then the day text; a whole mean of 7 prints as 7 ms without
    // decimals, while loss always keeps one.
    const QString text = ReadoutText({0, 162}, RoundTripFigures{}, FiguresOf({7}));
    QCOMPARE(text, QString::fromUtf8("00:00–00:02\nKeine Messung in dieser Zeit\n\n"
                                     "Heute: 1 Messung, 0 Fehlschläge, Verlust 0,0 %\n"
                                     "Antwortzeit: kleinste 7 ms, Median 7 ms, Mittelwert 7 ms, "
                                     "größte 7 ms"));
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestReadoutText)
#include "test_readout_text.moc"
