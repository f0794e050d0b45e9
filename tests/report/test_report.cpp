// The PDF report over a fixture range whose outages and figures are known: its text read back
// with pdftotext, its pages rendered with pdftoppm; and `echolotse --report` from the command
// line: the report, what it leaves alone, and its errors as a table.
#include "TempFolder.h"
#include "quality/LogDays.h"
#include "report/ReportPdf.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTest>

namespace {

const QString kHost = QStringLiteral("bericht.example");
const QDate kFirst(2026, 1, 1);
const QDate kLast(2026, 3, 4);

struct Stretch {
    int from; // seconds of the day, to excluded
    int to;
};

// A day at ten seconds: replies of 20 and 24 ms in turn (jitter 4 ms, p95 24 ms), failures in
// the given stretches, no rows in the gap.
QByteArray FixtureDay(const std::vector<Stretch>& failures, Stretch gap = {0, 0}) {
    QByteArray bytes = "Time,TimeInSec,IntervalInSec,PingInMilliSec\r\n";
    for (int s = 0; s < kDaySeconds; s += 10) {
        if (s >= gap.from && s < gap.to)
            continue;
        bool failed = false;
        for (const Stretch& f : failures)
            failed = failed || (s >= f.from && s < f.to);
        const int ms = failed ? 1000 : (s / 10) % 2 ? 24 : 20;
        bytes += QStringLiteral("12:00:00,%1,10,%2\r\n").arg(s).arg(ms).toLatin1();
    }
    return bytes;
}

// Outages: 01.03. 10:00:00-10:05:00 (30 failures), 02.03. 23:59:00 to 03.03. 00:01:00 (12);
// not measured: 03.03. 12:00:00-13:00:00.
void WriteFixture(const QString& folder) {
    QVERIFY(WriteLogDay(folder, kHost, QDate(2026, 3, 1), FixtureDay({{36000, 36300}})));
    QVERIFY(WriteLogDay(folder, kHost, QDate(2026, 3, 2), FixtureDay({{86340, 86400}})));
    QVERIFY(WriteLogDay(folder, kHost, QDate(2026, 3, 3), FixtureDay({{0, 60}}, {43200, 46800})));
}

QString Run(const QString& program, const QStringList& arguments, int* exitCode = nullptr,
            QString* err = nullptr) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return QStringLiteral("(%1 did not end)").arg(program);
    if (exitCode)
        *exitCode = process.exitCode();
    if (err)
        *err = QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString PdfText(const QString& pdf, int page = 0) {
    QStringList arguments{QStringLiteral("-layout")};
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
                  << QString::number(page);
    return Run(QStringLiteral("pdftotext"), arguments << pdf << QStringLiteral("-"));
}

int PageCount(const QString& pdf) {
    const QString info = Run(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The line of text holding needle (empty if none).
QString LineWith(const QString& text, const QString& needle) {
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (line.contains(needle))
            return line;
    return {};
}

bool HasColourNear(const QImage& image, const QColor& colour, int tolerance) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance &&
                std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                return true;
        }
    return false;
}

QStringList FilesIn(const QString& folder) {
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << it.next().mid(folder.size());
    names.sort();
    return names;
}

// A folder with the program and the fixture logs beside it.
struct ProgramFolder {
    TempFolder folder;
    QString program;
    ProgramFolder() {
        program = folder.File(QStringLiteral("echolotse"));
        if (!QFile::copy(QStringLiteral(ECHOLOTSE_PROGRAM), program))
            return;
        WriteFixture(folder.Path());
    }
};

} // namespace

class TestReport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void ReportTextHoldsFiguresAndOutages();
    void PagesRender();
    void CommandLineWritesOnlyTheReport();
    void CommandLineErrors_data();
    void CommandLineErrors();

private:
    TempFolder fixture_;
    QString pdf_;
};

void TestReport::initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        QFAIL("pdftotext and pdftoppm (poppler-utils) are needed: scripts/install-deps.sh");
    WriteFixture(fixture_.Path());
    pdf_ = fixture_.File(QStringLiteral("bericht.pdf"));
    const QString error =
        WriteReportPdf(pdf_, ReadReportContent(fixture_.Path(), kHost, kFirst, kLast, {}));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestReport::ReportTextHoldsFiguresAndOutages() {
    const QString text = PdfText(pdf_);
    QVERIFY(text.contains(QStringLiteral("Bericht über die Erreichbarkeit von bericht.example")));
    QVERIFY(text.contains(QStringLiteral("Zeitraum: 01.01.2026 bis 04.03.2026 (63 Tage, 3 mit "
                                         "Protokolldatei)")));
    QVERIFY(text.contains(QStringLiteral("Gemessen auf: ") + QSysInfo::machineHostName()));
    // The range: 25,560 measurements, 42 failures; every pair of replies differs by 4 ms.
    QVERIFY2(text.contains(QStringLiteral("Messungen: 25.560 · Fehlschläge: 42")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Verfügbarkeit 99,84 % · Verlust 0,16 %")));
    QVERIFY(text.contains(QStringLiteral("P95 24 ms · Jitter 4 ms")));
    QVERIFY(text.contains(QStringLiteral("Ausfälle: 2, zusammen 7 min 00 s · Nicht gemessen: 1 "
                                         "Lücke, zusammen 1 h 00 min 00 s")));

    // A row per day: the three days with their figures, the others without a file.
    const QString first = LineWith(text, QStringLiteral("So. 01.03.2026"));
    QVERIFY2(first.contains(QStringLiteral("8.640")) && first.contains(QStringLiteral("99,65 %")) &&
                 first.contains(QStringLiteral("0,35 %")) &&
                 first.contains(QStringLiteral("24 ms")),
             qPrintable(first));
    QVERIFY(LineWith(text, QStringLiteral("Di. 03.03.2026")).contains(QStringLiteral("8.280")));
    QVERIFY(LineWith(text, QStringLiteral("Mi. 04.03.2026"))
                .contains(QStringLiteral("keine Protokolldatei")));
    QVERIFY(LineWith(text, QStringLiteral("Do. 01.01.2026"))
                .contains(QStringLiteral("keine Protokolldatei")));

    // The outages, the one over midnight as one; the gap as not measured.
    const QString one = LineWith(text, QStringLiteral("01.03.2026 10:00:00"));
    QVERIFY2(one.contains(QStringLiteral("01.03.2026 10:05:00")) &&
                 one.contains(QStringLiteral("5 min 00 s")) && one.contains(QStringLiteral(" 30")),
             qPrintable(one));
    const QString two = LineWith(text, QStringLiteral("02.03.2026 23:59:00"));
    QVERIFY2(two.contains(QStringLiteral("03.03.2026 00:01:00")) &&
                 two.contains(QStringLiteral("2 min 00 s")) && two.contains(QStringLiteral(" 12")),
             qPrintable(two));
    const QString gap = LineWith(text, QStringLiteral("03.03.2026 12:00:00"));
    QVERIFY2(gap.contains(QStringLiteral("03.03.2026 13:00:00")) &&
                 gap.contains(QStringLiteral("1 h 00 min 00 s")),
             qPrintable(gap));
    QCOMPARE(text.count(QStringLiteral("10:00:00")), 1); // no outage listed twice
    // The outages are those of the live states; a clean range has no bad stretch.
    QVERIFY(text.contains(QStringLiteral("Schlechte Zeiten: 0, zusammen 0 s")));
    QVERIFY(text.contains(QStringLiteral("Keine schlechten Zeiten in diesem Zeitraum.")));

    // The worst days, worst first, each captioned.
    const qsizetype worst = text.indexOf(QStringLiteral("So. 01.03.2026: Verlust 0,35 %, 1 Ausfall "
                                                        "(zusammen 5 min 00 s)"));
    const qsizetype third = text.indexOf(QStringLiteral("Di. 03.03.2026: Verlust 0,07 %, 1 Ausfall "
                                                        "(zusammen 1 min 00 s)"));
    const qsizetype second =
        text.indexOf(QStringLiteral("Mo. 02.03.2026: Verlust 0,07 %, 1 Ausfall "
                                    "(zusammen 1 min 00 s)"));
    QVERIFY2(worst > 0 && third > worst && second > third, qPrintable(text));
}

void TestReport::PagesRender() {
    const int pages = PageCount(pdf_);
    // The day table goes on over a page break with its header again; heatmap and charts follow.
    QVERIFY2(pages >= 4, qPrintable(QString::number(pages)));
    int pagesWithHeader = 0;
    QString days;
    for (int page = 1; page <= pages; ++page) {
        const QString text = PdfText(pdf_, page);
        static const QRegularExpression header(
            QStringLiteral("Tag +Messungen +Verfügbarkeit +Verlust +Median +P95 +Jitter"));
        if (text.contains(header))
            ++pagesWithHeader;
        days += text;
    }
    QVERIFY(pagesWithHeader >= 2);
    for (QDate day = kFirst; day <= kLast; day = day.addDays(1))
        QVERIFY(days.contains(day.toString(QStringLiteral("dd.MM.yyyy"))));

    TempFolder out;
    int exitCode = -1;
    Run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"), pdf_,
         out.File(QStringLiteral("page"))},
        &exitCode);
    QCOMPARE(exitCode, 0);
    const QStringList images = QDir(out.Path()).entryList({QStringLiteral("page*.png")});
    QCOMPARE(images.size(), pages);
    for (const QString& name : images) {
        const QImage page(out.File(name));
        // A4 portrait at 50 dpi: 413 x 585 pixels.
        QVERIFY(std::abs(page.width() - 413) <= 2 && std::abs(page.height() - 585) <= 2);
    }
    // The heatmap page: grey days without a file, green hours; the last page: the red columns of
    // the worst day's outage.
    const QImage heatmap(out.File(images[images.size() - 2]));
    QVERIFY(HasColourNear(heatmap, QColor(200, 200, 200), 6));
    QVERIFY(HasColourNear(heatmap, QColor(40, 170, 70), 12));
    QVERIFY(HasColourNear(QImage(out.File(images.last())), QColor(200, 20, 20), 40));
}

void TestReport::CommandLineWritesOnlyTheReport() {
    ProgramFolder folder;
    QVERIFY(QFile::exists(folder.program));
    // The default host is the settings' host; the settings file is read, never written.
    QFile settings(folder.folder.File(QStringLiteral("Echolotse.ini")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[Options]\r\nServer=bericht.example\r\nNotifyAfter=13\r\n");
    settings.close();
    const QStringList before = FilesIn(folder.folder.Path());
    TempFolder target;
    const QString pdf = target.File(QStringLiteral("b.pdf"));
    int exitCode = -1;
    QString err;
    Run(folder.program,
        {QStringLiteral("--report"), QStringLiteral("2026-03-01"), QStringLiteral("2026-03-03"),
         pdf},
        &exitCode, &err);
    QCOMPARE(err, QString());
    QCOMPARE(exitCode, 0);
    QCOMPARE(FilesIn(folder.folder.Path()), before);
    QCOMPARE(FilesIn(target.Path()), QStringList{QStringLiteral("b.pdf")});
    const QString text = PdfText(pdf);
    QVERIFY(text.contains(QStringLiteral("von bericht.example")));
    // NotifyAfter=13: only the run of 30 failures is an outage.
    QVERIFY(text.contains(QStringLiteral("Ausfälle: 1, zusammen 5 min 00 s")));
    QVERIFY(text.contains(QStringLiteral("mindestens 13 Messungen in Folge")));
}

void TestReport::CommandLineErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    const QString pdf = QStringLiteral("@/b.pdf"); // @: the target folder
    QTest::newRow("no such day") << QStringList{"--report", "2026-02-30", "2026-03-03", pdf} << 2
                                 << "„2026-02-30“ ist kein Datum der Form JJJJ-MM-TT.";
    QTest::newRow("German form") << QStringList{"--report", "01.03.2026", "2026-03-03", pdf} << 2
                                 << "„01.03.2026“ ist kein Datum der Form JJJJ-MM-TT.";
    QTest::newRow("end before start")
        << QStringList{"--report", "2026-03-03", "2026-03-01", pdf} << 2
        << "Der Zeitraum endet (01.03.2026) vor seinem Anfang (03.03.2026).";
    QTest::newRow("missing target") << QStringList{"--report", "2026-03-01", "2026-03-03"} << 2
                                    << "„--report“ braucht VON BIS DATEI";
    QTest::newRow("host without report")
        << QStringList{"--host", "x"} << 2 << "„--host“ gilt nur mit „--report“";
    QTest::newRow("range without files")
        << QStringList{"--report", "2025-03-01", "2025-03-31", pdf} << 1
        << "Keine Protokolldatei von bericht.example vom 01.03.2025 bis 31.03.2025 in ";
    QTest::newRow("another host's range")
        << QStringList{"--report", "2026-03-01", "2026-03-03", pdf, "--host", "localhost"} << 1
        << "Keine Protokolldatei von localhost vom 01.03.2026 bis 03.03.2026 in ";
    QTest::newRow("a log file as target")
        << QStringList{"--report", "2026-03-01", "2026-03-03",
                       "%/BERICHT.EXAMPLE@2026.03.01-PINGPROTOKOLL.CSV"}
        << 2 << "„BERICHT.EXAMPLE@2026.03.01-PINGPROTOKOLL.CSV“ ist eine Datei des Programms";
    QTest::newRow("the settings file as target")
        << QStringList{"--report", "2026-03-01", "2026-03-03", "%/Echolotse.ini"} << 2
        << "„Echolotse.ini“ ist eine Datei des Programms";
    QTest::newRow("the program as target")
        << QStringList{"--report", "2026-03-01", "2026-03-03", "%/echolotse"} << 2
        << "„echolotse“ ist eine Datei des Programms";
    QTest::newRow("unwritable target")
        << QStringList{"--report", "2026-03-01",     "2026-03-03", "@/kein/Ordner/b.pdf",
                       "--host",   "bericht.example"}
        << 1 << "Die Datei „b.pdf“ konnte nicht angelegt werden";
}

void TestReport::CommandLineErrors() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    ProgramFolder folder;
    QFile settings(folder.folder.File(QStringLiteral("Echolotse.ini")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[Options]\r\nServer=bericht.example\r\n");
    settings.close();
    TempFolder target;
    for (QString& argument : arguments) {
        argument.replace(QStringLiteral("@/"), target.Path());
        argument.replace(QStringLiteral("%/"), folder.folder.Path()); // the program's folder
    }
    const QStringList before = FilesIn(folder.folder.Path());
    QFile log(folder.folder.File(QStringLiteral("BERICHT.EXAMPLE@2026.03.01-PINGPROTOKOLL.CSV")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray logBytes = log.readAll();
    log.close();
    int got = -1;
    QString err;
    Run(folder.program, arguments, &got, &err);
    QVERIFY2(err.contains(message), qPrintable(err));
    QCOMPARE(got, exitCode);
    QCOMPARE(FilesIn(target.Path()), QStringList());
    QCOMPARE(FilesIn(folder.folder.Path()), before);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(), logBytes);
}

QTEST_MAIN(TestReport)
#include "test_report.moc"
