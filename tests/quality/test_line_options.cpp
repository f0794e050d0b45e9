// The settings keys of the line states in a real settings file: defaults, the number rules of
// the other keys (under every locale), the ranges, and that reading never writes the file.
#include "../common/LocaleCheck.h"
#include "FileBytes.h"
#include "TempFolder.h"
#include "common/ProfileSettings.h"
#include "quality/LineQualityOptions.h"

#include <QtTest>

class TestLineOptions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RequireAskedLocale(); }

    void read_data() {
        QTest::addColumn<QByteArray>("keys"); // lines under [Options]; null: no file
        // window s, min samples, bad %, good %, latency bad ms, latency good ms
        QTest::addColumn<QList<double>>("expected");
        auto row = [](const char* name, const QByteArray& keys, QList<double> expected) {
            QTest::newRow(name) << keys << expected;
        };
        row("no file: the defaults", QByteArray(), {300, 20, 5, 1, 0, 0});
        row("no keys", "Interval=6\r\n", {300, 20, 5, 1, 0, 0});
        row("all set",
            "LossWindowMinutes=10\r\nLossMinSamples=50\r\nLossBadPercent=10\r\n"
            "LossGoodPercent=3\r\nLatencyBadMs=250\r\nLatencyGoodMs=150\r\n",
            {600, 50, 10, 3, 250, 150});
        // The window key is in minutes and becomes seconds: 0.5 × 60 = 30.
        row("fractions of a minute", "LossWindowMinutes=0.5\r\n", {30, 20, 5, 1, 0, 0});
        // "2,5" is read as 2 under any locale: the window becomes 2 × 60 = 120 s, and the loss bad
        // percent becomes 2, whose unset good percent is one fifth of it, 0.4.
        row("decimal comma is no point", "LossWindowMinutes=2,5\r\nLossBadPercent=2,5\r\n",
            {120, 20, 2, 0.4, 0, 0});
        row("a window of 0 is the default", "LossWindowMinutes=0\r\n", {300, 20, 5, 1, 0, 0});
        // The window is capped at one day: 99999 minutes become 86400 seconds.
        row("a window longer than a day is a day", "LossWindowMinutes=99999\r\n",
            {86400, 20, 5, 1, 0, 0});
        row("fewer than two samples is the default", "LossMinSamples=1\r\n", {300, 20, 5, 1, 0, 0});
        // With no good percent given, it is one fifth of the bad percent: 20 / 5 = 4.
        row("good follows bad when not set", "LossBadPercent=20\r\n", {300, 20, 20, 4, 0, 0});
        // A good percent not below the bad one is dropped and replaced by one fifth of bad: 5 / 5
        // = 1.
        row("good at or above bad falls back", "LossBadPercent=5\r\nLossGoodPercent=5\r\n",
            {300, 20, 5, 1, 0, 0});
        row("loss trigger off", "LossBadPercent=0\r\n", {300, 20, 0, 0, 0, 0});
        row("an empty value is off, as for the other keys", "LossBadPercent=\r\n",
            {300, 20, 0, 0, 0, 0});
        // The latency good threshold is derived as bad × 0.8: 250 gives 200, and 100 in the next
        // row gives 80.
        row("latency: good four fifths of bad", "LatencyBadMs=250\r\n", {300, 20, 5, 1, 250, 200});
        row("latency good at or above bad falls back", "LatencyBadMs=100\r\nLatencyGoodMs=100\r\n",
            {300, 20, 5, 1, 100, 80});
        row("latency off by a negative number", "LatencyBadMs=-5\r\n", {300, 20, 5, 1, 0, 0});
    }
    void read() {
        QFETCH(QByteArray, keys);
        QFETCH(QList<double>, expected);
        TempFolder folder;
        const QString path = folder.File(QStringLiteral("Echolotse.ini"));
        // A null row writes no file at all, so the defaults are what a missing file yields.
        const QByteArray content = keys.isNull() ? QByteArray() : "[Options]\r\n" + keys;
        if (!keys.isNull())
            WriteBytes(path, content);
        ProfileSettings profile;
        // ReadLineQualityOptions takes no path, so this call is what points the profile at the
        // temporary file.
        profile.ReadProfileString(QStringLiteral("Options"), QStringLiteral("Interval"),
                                  QStringLiteral("-1"), path); // remembers the file
        const LineQualityOptions o = ReadLineQualityOptions(profile);
        // The integer fields are widened to double so that all six figures compare as one list in
        // the column's order.
        const QList<double> got{double(o.windowSeconds), double(o.minSamples),
                                o.lossBadPercent,        o.lossGoodPercent,
                                double(o.latencyBadMs),  double(o.latencyGoodMs)};
        QCOMPARE(got, expected);
        // Reading must neither create a missing file nor change the bytes of an existing one.
        QCOMPARE(QFile::exists(path), !keys.isNull());
        if (!keys.isNull())
            QCOMPARE(ReadBytes(path), content);
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestLineOptions)
#include "test_line_options.moc"
