// Text templates: placeholders in ten passes, then backslash escapes over the whole result.
#include "common/FillTemplate.h"

#include <QTest>

// Data-driven QTest cases: Fill checks FillTemplate against whole expected strings, while
// StepsApart checks SubstitutePlaceholders and ExpandEscapes each on its own.
class TestFillTemplate : public QObject {
    Q_OBJECT
private slots:
    void Fill_data();
    void Fill();
    void StepsApart_data();
    void StepsApart();
};

void TestFillTemplate::Fill_data() {
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");

    // Only four arguments, so %5 and %10 have nothing to take and are removed.
    const QStringList four{QStringLiteral("w"), QStringLiteral("x"), QStringLiteral("y"),
                           QStringLiteral("z")};
    // Ten arguments, so %10 resolves to "J".
    const QStringList ten{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"};

    QTest::newRow("plain text, no arguments")
        << "Time,TimeInSec,IntervalInSec,PingInMilliSec" << QStringList()
        << "Time,TimeInSec,IntervalInSec,PingInMilliSec";
    QTest::newRow("plain text ignores arguments") << "abc" << four << "abc";
    QTest::newRow("four fields in order") << "%1,%2,%3,%4" << four << "w,x,y,z";
    QTest::newRow("fields out of order") << "%4%3%2%1" << four << "zyxw";
    QTest::newRow("missing argument is removed") << "a%5b" << four << "ab";
    // With an empty argument list every placeholder, %10 included, becomes empty text.
    QTest::newRow("no arguments at all") << "[%1|%10]" << QStringList() << "[|]";
    QTest::newRow("repeated placeholder") << "%1-%1-%1" << QStringList{"q"} << "q-q-q";
    // Rows 34 to 36 show that a % not followed by a digit from 1 to 9 stays as it is.
    QTest::newRow("percent zero stays") << "%0" << four << "%0";
    QTest::newRow("lone percent at end stays") << "50%" << four << "50%";
    QTest::newRow("percent letter stays") << "%a%Z" << four << "%a%Z";
    // Rows 37 to 41 show that a placeholder is % with one digit from 1 to 9, or %10; any further
    // digit stays literal, so "%11" with ten arguments gives "A" then "1".
    QTest::newRow("%11 is argument 1 then 1") << "%11" << ten << "A1";
    QTest::newRow("%20 is argument 2 then 0") << "%20" << ten << "B0";
    QTest::newRow("%10 is argument 10") << "%10" << ten << "J";
    QTest::newRow("%10 without tenth argument") << "<%10>" << four << "<>";
    QTest::newRow("%100 is argument 10 then 0") << "%100" << ten << "J0";
    QTest::newRow("%% then 1") << "%%1" << four << "%w";
    // Pass 1 turns "%%12" into "%2" (argument 1 is empty), and pass 2 then fills that with "B".
    QTest::newRow("empty argument 1 joins % and 2 for pass 2")
        << "%%12" << QStringList{"", "B"} << "B";
    QTest::newRow("argument 1 joins % and 2 for pass 2") << "%%1" << QStringList{"2", "B"} << "B";
    QTest::newRow("file name") << "%1@%2-PingProtokoll.csv" << QStringList{"router", "2001.03.05"}
                               << "router@2001.03.05-PingProtokoll.csv";
    // Text an argument brings in is searched only by later passes: here %2 arrives in pass 1 and
    // is filled in pass 2.
    QTest::newRow("argument 1 brings %2") << "%1" << QStringList{"<%2>", "two"} << "<two>";
    QTest::newRow("argument 2 brings %1: not searched again")
        << "%2" << QStringList{"one", "<%1>"} << "<%1>";
    // Pass 1 does not search its own replacement again, so "%1%1" stays.
    QTest::newRow("argument brings its own placeholder") << "%1" << QStringList{"%1%1"} << "%1%1";
    QTest::newRow("%1 beside %10") << "%1%10" << ten << "AJ";
    // "%10" arrives in pass 9 and is filled in pass 10, but there is no tenth argument, so it
    // becomes empty.
    QTest::newRow("argument 9 brings %10, filled in pass 10")
        << "%9" << QStringList{"one", "", "", "", "", "", "", "", "%10"} << "";
    // Escapes run after substitution, so a backslash inside an argument is read as an escape; "\b"
    // is not a known letter and gives "b".
    QTest::newRow("backslash in argument is an escape") << "%1" << QStringList{"a\\b"} << "ab";
    // "\T" becomes a tab (code 9), and "\x" becomes "x".
    QTest::newRow("folder path loses backslashes")
        << "%1" << QStringList{"C:\\Temp\\x"} << "C:" + QString(QChar(9)) + "empx";
    QTest::newRow("backslash t") << "a\\tb" << QStringList() << "a\tb";
    QTest::newRow("backslash T") << "a\\Tb" << QStringList() << "a\tb";
    QTest::newRow("backslash n is CR alone") << "a\\nb" << QStringList() << "a\rb";
    // "\N" gives CR and "\L" gives LF.
    QTest::newRow("backslash N L is CR LF") << "\\N\\L" << QStringList() << "\r\n";
    QTest::newRow("backslash h is double quote") << "\\hq\\H" << QStringList() << "\"q\"";
    QTest::newRow("backslash other keeps case") << "\\x\\Y\\%" << QStringList() << "xY%";
    // "%1" is filled first, which leaves "\w", and the escape then drops the backslash.
    QTest::newRow("escaped percent still substituted first") << "\\%1" << four << "w";
    QTest::newRow("trailing single backslash dropped") << "ab\\" << QStringList() << "ab";
    QTest::newRow("trailing double backslash gives one") << "ab\\\\" << QStringList() << "ab\\";
    // The first pair of backslashes gives one literal backslash, so the "t" after it is not read
    // as an escape.
    QTest::newRow("double backslash then t") << "\\\\t" << QStringList() << "\\t";
    QTest::newRow("empty template") << "" << four << "";
    QTest::newRow("non-Latin text kept") << "%1 \\ü" << QStringList{"Größe"} << "Größe ü";
}

void TestFillTemplate::Fill() {
    QFETCH(QString, templateText);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    QCOMPARE(FillTemplate(templateText, arguments), expected);
}

// The two steps on their own: substitution leaves escapes alone, escapes leave "%" alone.
void TestFillTemplate::StepsApart_data() {
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("substituted");
    QTest::addColumn<QString>("expanded");

    // Substitution keeps the backslashes as text; only the escape step turns them into a tab and a
    // CR.
    QTest::newRow("escape in argument survives substitution") << "%1\\n"
                                                              << QStringList{"a\\tb"} << "a\\tb\\n"
                                                              << "a\tb\r";
    QTest::newRow("placeholder untouched by escapes") << "%3" << QStringList() << ""
                                                      << "";
    QTest::newRow("percent kept by escapes") << "%x" << QStringList() << "%x"
                                             << "%x";
}

void TestFillTemplate::StepsApart() {
    QFETCH(QString, templateText);
    QFETCH(QStringList, arguments);
    QFETCH(QString, substituted);
    QFETCH(QString, expanded);
    QCOMPARE(SubstitutePlaceholders(templateText, arguments), substituted);
    // The expanded value is checked against the substituted value from the table, which the line
    // above has already compared with the real output.
    QCOMPARE(ExpandEscapes(substituted), expanded);
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_APPLESS_MAIN(TestFillTemplate)
#include "test_fill_template.moc"
