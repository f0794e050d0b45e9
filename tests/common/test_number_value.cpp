// Reading numbers out of settings texts, the same under C and de_DE, and the rounding half to
// even into a 32-bit integer that never overflows.
#include "LocaleCheck.h"
#include "common/NumberValue.h"

#include <QtTest>
#include <cmath>
#include <limits>

// Qt runs each slot ending in _data first to fill a table of named rows, then runs the slot of the
// same name once for every row, reading the row's columns through QFETCH.
class TestNumberValue : public QObject {
    Q_OBJECT
private slots:
    // Qt calls this once before every other slot, so every row below is checked under the locale
    // the run asks for.
    void initTestCase() { RequireAskedLocale(); }

    void numberValue_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        // Every row that reads no number expects 0.0, so a failed read and a written zero give the
        // same value.
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("whole") << "3" << 3.0;
        QTest::newRow("leading blanks") << "   16" << 16.0;
        QTest::newRow("point") << "2.5" << 2.5;
        // A comma ends the number even under de_DE, where the comma is the decimal separator, so
        // "3,5" reads as 3.
        QTest::newRow("point not comma") << "3,5" << 3.0;
        QTest::newRow("negative") << "-2" << -2.0;
        QTest::newRow("plus") << "+7" << 7.0;
        QTest::newRow("text after number") << "3.5 s" << 3.5;
        QTest::newRow("second point ends") << "3.5.6" << 3.5;
        QTest::newRow("not a number") << "abc" << 0.0;
        QTest::newRow("point alone") << "." << 0.0;
        QTest::newRow("sign alone") << "-" << 0.0;
        QTest::newRow("two signs") << "--3" << 0.0;
        QTest::newRow("blank after sign") << "- 3" << 0.0;
        QTest::newRow("leading point") << ".5" << 0.5;
        QTest::newRow("sign and leading point") << "+.5" << 0.5;
        QTest::newRow("negative leading point") << "-.25" << -0.25;
        QTest::newRow("trailing point") << "5." << 5.0;
        // Reading stops at the 'e', so "1e30" gives 1 and not 10^30.
        QTest::newRow("no exponent") << "1e30" << 1.0;
        QTest::newRow("no base prefix") << "0x10" << 0.0;
        QTest::newRow("blank inside") << "1 2" << 1.0;
        // Only the plain space U+0020 is skipped before the number; a tab, U+00A0 or a full-width
        // digit ends the read at once and gives 0.
        QTest::newRow("tab is not a blank") << "\t3" << 0.0;
        QTest::newRow("no-break space is not a blank") << QString::fromUtf8("\u00a03") << 0.0;
        QTest::newRow("full-width digit") << QString::fromUtf8("\uff13") << 0.0;
        // The nearest double to 10^20 - 1 is 1e20, since doubles at that size lie thousands apart.
        QTest::newRow("twenty nines") << "99999999999999999999" << 1e20;
        QTest::newRow("leading zeros") << "007.50" << 7.5;
        QTest::newRow("long fraction") << "0.1000000000000000000000000000001" << 0.1;
    }
    void numberValue() {
        QFETCH(QString, text);
        QFETCH(double, expected);
        QCOMPARE(NumberValue(text), expected);
    }

    // Beyond the range of a double: infinity for a huge number, 0 for a tiny one.
    void numberValueOutOfRange() {
        // "1" followed by 400 zeros is 10^400, far above the largest double of about 1.8e308.
        const QString huge = QStringLiteral("1") + QString(400, QLatin1Char('0'));
        QCOMPARE(NumberValue(huge), std::numeric_limits<double>::infinity());
        QCOMPARE(NumberValue(QLatin1Char('-') + huge), -std::numeric_limits<double>::infinity());
        // The fraction 0.(400 zeros)1 is 10^-401, below the smallest subnormal double of about
        // 4.9e-324, so it reads as 0.
        const QString tiny = QStringLiteral("0.") + QString(400, QLatin1Char('0')) + u'1';
        QCOMPARE(NumberValue(tiny), 0.0);
    }

    void roundHalfEven_data() {
        constexpr qint32 kMax = std::numeric_limits<qint32>::max();
        constexpr qint32 kMin = std::numeric_limits<qint32>::min();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::addColumn<double>("value");
        QTest::addColumn<qint32>("expected");
        // A value exactly halfway goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
        QTest::newRow("half to even down") << 2.5 << 2;
        QTest::newRow("half to even up") << 3.5 << 4;
        QTest::newRow("half of zero") << 0.5 << 0;
        QTest::newRow("one and a half") << 1.5 << 2;
        // Negative ties also go to the even neighbour, so -2.5 gives -2, not -3.
        QTest::newRow("negative half down") << -2.5 << -2;
        QTest::newRow("negative half up") << -3.5 << -4;
        // Just below or above a half is no tie and rounds to the nearer whole number.
        QTest::newRow("below half") << 2.4999999 << 2;
        QTest::newRow("above half") << 2.5000001 << 3;
        QTest::newRow("small negative") << -0.4 << 0;
        QTest::newRow("whole") << 16.0 << 16;
        QTest::newRow("largest") << 2147483647.0 << kMax;
        // 2147483646.5 is an exact double; its two neighbours are 2147483646 and 2147483647, and
        // the even one is chosen.
        QTest::newRow("half below largest") << 2147483646.5 << 2147483646;
        // The even neighbour here would be 2147483648, one past the largest qint32, so the result
        // is held at kMax.
        QTest::newRow("half above largest") << 2147483647.5 << kMax;
        QTest::newRow("smallest") << -2147483648.0 << kMin;
        // Values past either end of qint32, infinities included, are held at kMax or kMin.
        QTest::newRow("huge") << 1e30 << kMax;
        QTest::newRow("huge negative") << -1e30 << kMin;
        QTest::newRow("infinity") << inf << kMax;
        QTest::newRow("negative infinity") << -inf << kMin;
        // NaN has no nearer integer and gives 0.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0;
    }
    void roundHalfEven() {
        QFETCH(double, value);
        QFETCH(qint32, expected);
        QCOMPARE(RoundHalfEvenToInt32(value), expected);
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestNumberValue)
#include "test_number_value.moc"
