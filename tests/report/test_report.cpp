// The PDF report over a fixture range whose outages and figures are known: its text read back
// with pdftotext, its pages rendered with pdftoppm; and `echolotse --report` from the command
// line: the report, what it leaves alone, and its errors as a table.
#include "FileBytes.h"
#include "RunInChild.h"
#include "TempFolder.h"
#include "quality/LogDays.h"
#include "report/ReportPdf.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The host whose log files the fixture writes; the command line tests reach it through the
// settings' Server key or through --host.
const QString kHost = QStringLiteral("bericht.example");
// The report range runs from 01.01.2026 to 04.03.2026, 63 days, of which only 01.03. to 03.03. get
// a file, so the other 60 rows say there is no log file.
const QDate kFirst(2026, 1, 1);
const QDate kLast(2026, 3, 4);

// A half-open stretch of seconds of the day; the default {0, 0} matches no second, so FixtureDay's
// default gap drops no row.
struct Stretch {
    int from; // seconds of the day, to excluded
    int to;
};

// A day at ten seconds: replies of 20 and 24 ms in turn (jitter 4 ms, p95 24 ms), failures in
// the given stretches, no rows in the gap.
QByteArray FixtureDay(const std::vector<Stretch>& failures, Stretch gap = {0, 0}) {
    // Only the header row; every data row below gives the second of the day in TimeInSec and a
    // fixed ten-second interval.
    QByteArray bytes = "Time,TimeInSec,IntervalInSec,PingInMilliSec\r\n";
    // Steps of ten seconds give 8640 rows a day; a gap removes a tenth of them per hundred
    // seconds, e.g. 43200 to 46800 removes 360 rows and leaves the 8280 that the report shows for
    // 03.03.
    for (int s = 0; s < kDaySeconds; s += 10) {
        if (s >= gap.from && s < gap.to)
            continue;
        // A row fails if its second lies in any of the stretches, e.g. {36000, 36300} catches
        // 36000 to 36290, which is 30 rows.
        bool failed = false;
        for (const Stretch& f : failures)
            failed = failed || (s >= f.from && s < f.to);
        // Failed rows carry 1000 ms; the rest alternate 20 ms on even and 24 ms on odd row
        // numbers, so each neighbouring pair of replies differs by 4 ms, even across a failure or
        // a gap.
        const int ms = failed ? 1000 : (s / 10) % 2 ? 24 : 20;
        bytes += QStringLiteral("12:00:00,%1,10,%2\r\n").arg(s).arg(ms).toLatin1();
    }
    return bytes;
}

// Outages: 01.03. 10:00:00-10:05:00 (30 failures), 02.03. 23:59:00 to 03.03. 00:01:00 (12);
// not measured: 03.03. 12:00:00-13:00:00.
void WriteFixture(const QString& folder) {
    // Thirty failures at 10:00 on 01.03.; the six failures at the end of 02.03. and the six at the
    // start of 03.03. meet at midnight and form one outage of 12, and the hour from 12:00 on
    // 03.03. has no rows.
    QVERIFY(WriteLogDay(folder, kHost, QDate(2026, 3, 1), FixtureDay({{36000, 36300}})));
    QVERIFY(WriteLogDay(folder, kHost, QDate(2026, 3, 2), FixtureDay({{86340, 86400}})));
    QVERIFY(WriteLogDay(folder, kHost, QDate(2026, 3, 3), FixtureDay({{0, 60}}, {43200, 46800})));
}

// Runs a program to its end and gives back its standard output; after 60 s it gives a marker text
// instead, so the comparisons fail with a readable value and the exit code and error text stay as
// the caller set them.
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
    // -layout keeps the columns of a table row on one line of text, which LineWith needs to find a
    // row's figures together.
    QStringList arguments{QStringLiteral("-layout")};
    // A page number above zero limits the text to that single page; zero gives the whole document.
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
                  << QString::number(page);
    // The target "-" makes pdftotext write the text to standard output, which Run returns.
    return Run(QStringLiteral("pdftotext"), arguments << pdf << QStringLiteral("-"));
}

int PageCount(const QString& pdf) {
    // The page count is read from pdfinfo's "Pages:" line; without that line the result is -1,
    // which fails every page check.
    const QString info = Run(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The line of text holding needle (empty if none).
QString LineWith(const QString& text, const QString& needle) {
    // Only the first line holding the needle counts; an empty result contains none of the expected
    // figures, so the check fails and prints it.
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (line.contains(needle))
            return line;
    return {};
}

// Searches every pixel and stops at the first whose three channels each lie within the tolerance
// of the colour, so a single matching pixel suffices.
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

// Lists every file and folder below the given one, hidden ones included (such as a lock file), as
// paths relative to it, sorted so that two listings can be compared whole.
QStringList FilesIn(const QString& folder) {
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << it.next().mid(folder.size());
    names.sort();
    return names;
}

// A run of the program with its arguments as bytes (a path need not be UTF-8), and the most
// memory it held (its own peak resident size, from wait4).
struct ByteRun {
    // Stays -1 unless the child ended by exit, e.g. when the CPU limit's signal ended it.
    int exitCode = -1;
    QByteArray err;
    // Filled from wait4's ru_maxrss, which on Linux counts kibibytes.
    long peakKib = 0;
};

// Soft and hard CPU limit of the child, in seconds.
constexpr rlim_t kRunCpuSeconds = 120;

// Forks and executes the program with byte arguments, collects its standard error through a pipe
// until end of file, then waits for it; the child's standard output goes to the test's own.
ByteRun RunBytes(const QString& program, const QList<QByteArray>& arguments) {
    ByteRun run;
    int channel[2];
    if (pipe(channel) != 0)
        return run;
    const QByteArray path = QFile::encodeName(program);
    // The pointers stay valid for execv because path and arguments outlive the fork.
    std::vector<char*> argv{const_cast<char*>(path.constData())};
    for (const QByteArray& argument : arguments)
        argv.push_back(const_cast<char*>(argument.constData()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // A report that runs away (an unbounded range) ends here instead of holding the test.
        const rlimit cpu{kRunCpuSeconds, kRunCpuSeconds};
        setrlimit(RLIMIT_CPU, &cpu);
        // Standard error goes into the pipe; both original ends are closed, so the only write end
        // left in the child is the one on standard error.
        dup2(channel[1], STDERR_FILENO);
        close(channel[0]);
        close(channel[1]);
        execv(path.constData(), argv.data());
        // Reached only if execv failed; 127 then becomes the exit code.
        _exit(127);
    }
    // The parent must close its write end, or read would never see end of file and the loop would
    // block after the child ended.
    close(channel[1]);
    char buffer[4096];
    // Reading to end of file before waiting keeps the child from blocking on a full pipe; an
    // interrupted read is retried, any other error ends the loop.
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        run.err.append(buffer, n);
    }
    close(channel[0]);
    int status = 0;
    rusage usage{};
    // A failed fork leaves pid at -1, so no wait happens and the run keeps exit code -1; wait4
    // also gives this child's own resource use.
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
        run.peakKib = usage.ru_maxrss;
    }
    return run;
}

// A folder with the program and the fixture logs beside it.
struct ProgramFolder {
    // The temporary folder serves as the program's folder: its settings, logs and lock are looked
    // for beside the copied program.
    TempFolder folder;
    QString program;
    ProgramFolder() {
        program = folder.File(QStringLiteral("echolotse"));
        // If the copy fails the fixture is not written either; CommandLineWritesOnlyTheReport
        // checks that the program exists.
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
    void LinksPlantedInASharedFolder_data();
    void LinksPlantedInASharedFolder();
    void ARangeOfCenturies();
    void ARangeLongerThanTheMaximum();
    void TargetFolderThatIsNotUtf8();

private:
    // Holds the fixture logs and the report written once in initTestCase, which the text and page
    // tests read.
    TempFolder fixture_;
    QString pdf_;
};

void TestReport::initTestCase() {
    // Both poppler tools are needed to read the report back, so the whole test case fails without
    // them.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        QFAIL("pdftotext and pdftoppm (poppler-utils) are needed: scripts/install-deps.sh");
    WriteFixture(fixture_.Path());
    pdf_ = fixture_.File(QStringLiteral("bericht.pdf"));
    // The report content comes from the callback, read over the full 63-day range with the default
    // outage rule; an empty error text means the file was written.
    const QString error = WriteReportFile(QFile::encodeName(pdf_), ProgramOwnFiles{}, [&] {
        return ReadReportContent(fixture_.Path(), kHost, kFirst, kLast, {});
    });
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestReport::ReportTextHoldsFiguresAndOutages() {
    const QString text = PdfText(pdf_);
    QVERIFY(text.contains(QStringLiteral("Bericht über die Erreichbarkeit von bericht.example")));
    QVERIFY(text.contains(QStringLiteral("Zeitraum: 01.01.2026 bis 04.03.2026 (63 Tage, 3 mit "
                                         "Protokolldatei)")));
    // The machine's host name, so the report names the computer it was measured on.
    QVERIFY(text.contains(QStringLiteral("Gemessen auf: ") + QSysInfo::machineHostName()));
    // The range: 25,560 measurements, 42 failures; every pair of replies differs by 4 ms.
    QVERIFY2(text.contains(QStringLiteral("Messungen: 25.560 · Fehlschläge: 42")),
             qPrintable(text));
    // 42 of 25560 is 0.164 %, so the loss rounds to 0,16 % and the availability to 99,84 %.
    QVERIFY(text.contains(QStringLiteral("Verfügbarkeit 99,84 % · Verlust 0,16 %")));
    QVERIFY(text.contains(QStringLiteral("P95 24 ms · Jitter 4 ms")));
    // Five minutes at 10:00 and two over midnight make 7 min; the one-hour gap is the one stretch
    // not measured.
    QVERIFY(text.contains(QStringLiteral("Ausfälle: 2, zusammen 7 min 00 s · Nicht gemessen: 1 "
                                         "Lücke, zusammen 1 h 00 min 00 s")));

    // A row per day: the three days with their figures, the others without a file.
    const QString first = LineWith(text, QStringLiteral("So. 01.03.2026"));
    // The first day: 8640 measurements, 30 failed, 30 / 8640 = 0.347 % rounding to 0,35 %, and a
    // P95 of 24 ms.
    QVERIFY2(first.contains(QStringLiteral("8.640")) && first.contains(QStringLiteral("99,65 %")) &&
                 first.contains(QStringLiteral("0,35 %")) &&
                 first.contains(QStringLiteral("24 ms")),
             qPrintable(first));
    QVERIFY(LineWith(text, QStringLiteral("Di. 03.03.2026")).contains(QStringLiteral("8.280")));
    QVERIFY(LineWith(text, QStringLiteral("Mi. 04.03.2026"))
                .contains(QStringLiteral("keine Protokolldatei")));
    // 01.01.2026 is a Thursday, the first day of the range, which has no file.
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
    // One occurrence of 10:00:00 shows the first outage is listed once and no other row shares
    // that time.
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
    // Index 0 would be the start of the text, so a found position must also be above it.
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
        // Columns in -layout text are separated by runs of spaces, hence the " +" between header
        // words.
        static const QRegularExpression header(
            QStringLiteral("Tag +Messungen +Verfügbarkeit +Verlust +Median +P95 +Jitter"));
        if (text.contains(header))
            ++pagesWithHeader;
        days += text;
    }
    QVERIFY(pagesWithHeader >= 2);
    // Every one of the 63 dates must appear somewhere in the pages' text, files or not.
    for (QDate day = kFirst; day <= kLast; day = day.addDays(1))
        QVERIFY(days.contains(day.toString(QStringLiteral("dd.MM.yyyy"))));

    TempFolder out;
    int exitCode = -1;
    // Renders every page at 50 dpi as a PNG named after the given prefix in the output folder.
    Run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"), pdf_,
         out.File(QStringLiteral("page"))},
        &exitCode);
    QCOMPARE(exitCode, 0);
    const QStringList images = QDir(out.Path()).entryList({QStringLiteral("page*.png")});
    // One image per page counted by pdfinfo.
    QCOMPARE(images.size(), pages);
    for (const QString& name : images) {
        const QImage page(out.File(name));
        // A4 portrait at 50 dpi: 413 x 585 pixels.
        QVERIFY(std::abs(page.width() - 413) <= 2 && std::abs(page.height() - 585) <= 2);
    }
    // The heatmap page: grey days without a file, green hours; the last page: the red columns of
    // the worst day's outage.
    const QImage heatmap(out.File(images[images.size() - 2]));
    // Grey days without a file and green hours; the red tolerance is wide to allow for smoothing
    // at this low resolution.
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
    // The listing includes hidden files, so a lock or other file left beside the program would
    // differ from this one.
    const QStringList before = FilesIn(folder.folder.Path());
    TempFolder target;
    const QString pdf = target.File(QStringLiteral("b.pdf"));
    int exitCode = -1;
    QString err;
    // No --host is given, so the host comes from the settings' Server key.
    Run(folder.program,
        {QStringLiteral("--report"), QStringLiteral("2026-03-01"), QStringLiteral("2026-03-03"),
         pdf},
        &exitCode, &err);
    QCOMPARE(err, QString());
    QCOMPARE(exitCode, 0);
    QCOMPARE(FilesIn(folder.folder.Path()), before);
    // The target folder must hold the report and nothing else, e.g. no temporary file.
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
    // "@/" stands for the target folder and "%/" for the program's folder; CommandLineErrors
    // replaces both before the run.
    const QString pdf = QStringLiteral("@/b.pdf"); // @: the target folder
    // Exit code 2 marks arguments refused before anything is read; 1 marks a range without files
    // or a target that cannot be created.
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
    // Only the start of the message is compared, because the folder named after "in " differs from
    // run to run.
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
    // The program's own files are recognised regardless of letter case and of a "./" in the path,
    // as the next rows show.
    QTest::newRow("a log file in lower case")
        << QStringList{"--report", "2026-03-01", "2026-03-03",
                       "%/bericht.example@2026.03.01-pingprotokoll.csv"}
        << 2 << "„bericht.example@2026.03.01-pingprotokoll.csv“ ist eine Datei des Programms";
    QTest::newRow("a path file as target")
        << QStringList{"--report", "2026-03-01", "2026-03-03",
                       "%/BERICHT.EXAMPLE@2026.03.01-STRECKE.CSV"}
        << 2 << "„BERICHT.EXAMPLE@2026.03.01-STRECKE.CSV“ ist eine Datei des Programms";
    QTest::newRow("the settings file through ./")
        << QStringList{"--report", "2026-03-01", "2026-03-03", "%/./ECHOLOTSE.INI"} << 2
        << "„ECHOLOTSE.INI“ ist eine Datei des Programms";
    QTest::newRow("the lock as target")
        << QStringList{"--report", "2026-03-01", "2026-03-03", "%/.Echolotse.lock"} << 2
        << "„.Echolotse.lock“ ist eine Datei des Programms";
    QTest::newRow("the program as target")
        << QStringList{"--report", "2026-03-01", "2026-03-03", "%/echolotse"} << 2
        << "„echolotse“ ist eine Datei des Programms";
    QTest::newRow("unwritable target")
        << QStringList{"--report", "2026-03-01",     "2026-03-03", "@/kein/Ordner/b.pdf",
                       "--host",   "bericht.example"}
        << 1
        << "Die Datei „b.pdf“ konnte nicht angelegt werden: der Ordner „@/kein/Ordner“ lässt "
           "sich nicht öffnen (nicht vorhanden).";
}

void TestReport::CommandLineErrors() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    ProgramFolder folder;
    // The settings give the host but no NotifyAfter.
    QFile settings(folder.folder.File(QStringLiteral("Echolotse.ini")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[Options]\r\nServer=bericht.example\r\n");
    settings.close();
    TempFolder target;
    // The placeholders are replaced in every argument, and in the message only "@/", since only
    // the unwritable target's message names a path.
    for (QString& argument : arguments) {
        argument.replace(QStringLiteral("@/"), target.Path());
        argument.replace(QStringLiteral("%/"), folder.folder.Path()); // the program's folder
    }
    message.replace(QStringLiteral("@/"), target.Path());
    const QStringList before = FilesIn(folder.folder.Path());
    // The log's bytes are kept so that a target naming the log can be shown to leave it unchanged.
    QFile log(folder.folder.File(QStringLiteral("BERICHT.EXAMPLE@2026.03.01-PINGPROTOKOLL.CSV")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray logBytes = log.readAll();
    log.close();
    int got = -1;
    QString err;
    Run(folder.program, arguments, &got, &err);
    QVERIFY2(err.contains(message), qPrintable(err));
    QVERIFY2(!err.contains(QStringLiteral("No such file")), qPrintable(err));
    QCOMPARE(got, exitCode);
    // A refused run must create nothing in the target folder and change nothing in the program's
    // folder or the log.
    QCOMPARE(FilesIn(target.Path()), QStringList());
    QCOMPARE(FilesIn(folder.folder.Path()), before);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(), logBytes);
}

// Another user (nobody) plants links in a sticky folder that everyone may write, at the name the
// user then asks the report for: a dot file of the user's, the settings file, today's log.
// Nothing is written through the link; the link stays as planted.
void TestReport::LinksPlantedInASharedFolder_data() {
    QTest::addColumn<QString>("pointsTo");
    QTest::addColumn<QString>("message");
    // A link to a file outside the program's folder is refused as a link; a link to one of the
    // program's files is refused as a file of the program.
    const QString link = QStringLiteral("„bericht.pdf“ ist eine symbolische Verknüpfung");
    const QString own = QStringLiteral("„bericht.pdf“ ist eine Datei des Programms");
    QTest::newRow("the user's .bashrc") << "~/.bashrc" << link;
    QTest::newRow("the settings file") << "%/Echolotse.ini" << own;
    QTest::newRow("today's log") << "%/BERICHT.EXAMPLE@2026.03.03-PINGPROTOKOLL.CSV" << own;
    QTest::newRow("a file not there yet") << "~/neu.pdf" << link;
}

void TestReport::LinksPlantedInASharedFolder() {
    QFETCH(QString, pointsTo);
    QFETCH(QString, message);
    ProgramFolder folder;
    WriteBytes(folder.folder.File(QStringLiteral("Echolotse.ini")),
               "[Options]\r\nServer=bericht.example\r\n");
    TempFolder home;
    WriteBytes(home.File(QStringLiteral(".bashrc")), "alias ll='ls -l'\n");
    TempFolder shared;
    // Mode 01777 lets everyone create entries while the sticky bit keeps others from removing
    // them, as in a shared temporary folder.
    QCOMPARE(chmod(QFile::encodeName(shared.dir.path()).constData(), 01777), 0);
    // replace works on pointsTo in place, and the result is also the link's expected target.
    const QString target = pointsTo.replace(QStringLiteral("~/"), home.Path())
                               .replace(QStringLiteral("%/"), folder.folder.Path());
    const QString pdf = shared.File(QStringLiteral("bericht.pdf"));
    // The link is made in a child process that first drops to nobody, so the link belongs to
    // another user; kDropFailed marks a failed drop, 1 a failed symlink.
    const int planted = RunInChild(
        [&](QByteArray&) {
            if (!DropToNobody())
                return kDropFailed;
            return symlink(QFile::encodeName(target).constData(),
                           QFile::encodeName(pdf).constData()) == 0
                       ? 0
                       : 1;
        },
        nullptr);
    QCOMPARE(planted, 0);
    QCOMPARE(QFileInfo(pdf).symLinkTarget(), target);
    // The listings and the three files' bytes taken before the run must match afterwards, so
    // nothing was written through the link or beside it.
    const QStringList before =
        FilesIn(folder.folder.Path()) + FilesIn(home.Path()) + FilesIn(shared.Path());
    const QByteArray bashrc = ReadBytes(home.File(QStringLiteral(".bashrc")));
    const QByteArray settings = ReadBytes(folder.folder.File(QStringLiteral("Echolotse.ini")));
    const QByteArray log = ReadBytes(
        folder.folder.File(QStringLiteral("BERICHT.EXAMPLE@2026.03.03-PINGPROTOKOLL.CSV")));

    // The path goes as bytes through RunBytes, which also keeps the child's standard error as raw
    // bytes.
    const ByteRun run =
        RunBytes(folder.program, {"--report", "2026-03-01", "2026-03-03", QFile::encodeName(pdf)});
    QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(FilesIn(folder.folder.Path()) + FilesIn(home.Path()) + FilesIn(shared.Path()), before);
    QCOMPARE(ReadBytes(home.File(QStringLiteral(".bashrc"))), bashrc);
    QCOMPARE(ReadBytes(folder.folder.File(QStringLiteral("Echolotse.ini"))), settings);
    QCOMPARE(ReadBytes(folder.folder.File(
                 QStringLiteral("BERICHT.EXAMPLE@2026.03.03-PINGPROTOKOLL.CSV"))),
             log);
    // The link is still there and unchanged, and the dangling link to neu.pdf did not create that
    // file.
    QCOMPARE(QFileInfo(pdf).symLinkTarget(), target);
    QVERIFY(!QFile::exists(home.File(QStringLiteral("neu.pdf"))));
}

// From the first day there can be to the last: the report covers the three days with files,
// says what was asked, and holds no more memory than the report of those three days alone.
void TestReport::ARangeOfCenturies() {
    ProgramFolder folder;
    WriteBytes(folder.folder.File(QStringLiteral("Echolotse.ini")),
               "[Options]\r\nServer=bericht.example\r\n");
    TempFolder out;
    const QString days = out.File(QStringLiteral("drei.pdf"));
    const QString centuries = out.File(QStringLiteral("alle.pdf"));
    // The three days alone give the baseline for pages, file size and peak memory.
    const ByteRun three =
        RunBytes(folder.program, {"--report", "2026-03-01", "2026-03-03", QFile::encodeName(days)});
    QCOMPARE(three.err, QByteArray());
    QCOMPARE(three.exitCode, 0);
    // The widest dates the form JJJJ-MM-TT allows; the report narrows the range to the days with
    // files and names the asked range after a dash.
    const ByteRun all = RunBytes(
        folder.program, {"--report", "0001-01-01", "9999-12-31", QFile::encodeName(centuries)});
    QCOMPARE(all.err, QByteArray());
    QCOMPARE(all.exitCode, 0);
    const QString text = PdfText(centuries);
    QVERIFY2(text.contains(QStringLiteral("Zeitraum: 01.03.2026 bis 03.03.2026 (3 Tage, 3 mit "
                                          "Protokolldatei) – angefragt: 01.01.0001 bis "
                                          "31.12.9999")),
             qPrintable(text));
    QCOMPARE(PageCount(centuries), PageCount(days));
    // Page count equal and file size under twice the three days' size show no rows for the
    // thousands of years without files.
    QVERIFY(QFileInfo(centuries).size() < 2 * QFileInfo(days).size());
    // The same days, the same work: a few MiB of difference at most (fonts, allocator).
    QVERIFY2(
        all.peakKib < three.peakKib + 16 * 1024,
        qPrintable(QStringLiteral("%1 KiB against %2 KiB").arg(all.peakKib).arg(three.peakKib)));
}

// Files over more than the maximum: refused with the span named, nothing written.
void TestReport::ARangeLongerThanTheMaximum() {
    ProgramFolder folder;
    // A clean day in 2010 widens the span of the files.
    QVERIFY(WriteLogDay(folder.folder.Path(), kHost, QDate(2010, 1, 1), FixtureDay({})));
    TempFolder out;
    const ByteRun run =
        RunBytes(folder.program,
                 {"--report", "2000-01-01", "2026-12-31",
                  QFile::encodeName(out.File(QStringLiteral("b.pdf"))), "--host", kHost.toUtf8()});
    // From 01.01.2010 to 03.03.2026 are 5844 + 61 = 5905 days apart, 5906 counted inclusively,
    // above the 3660 allowed; the limit is checked on the span of the files, not of the asked
    // range.
    QVERIFY2(QString::fromUtf8(run.err).contains(
                 QStringLiteral("reichen vom 01.01.2010 bis 03.03.2026, über 5906 Tage; ein "
                                "Bericht umfasst höchstens 3660 Tage")),
             run.err.constData());
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(FilesIn(out.Path()), QStringList());
    // From 2016 on, the report is written.
    const ByteRun shorter =
        RunBytes(folder.program,
                 {"--report", "2016-01-01", "2026-12-31",
                  QFile::encodeName(out.File(QStringLiteral("b.pdf"))), "--host", kHost.toUtf8()});
    QCOMPARE(shorter.err, QByteArray());
    QCOMPARE(shorter.exitCode, 0);
}

// A target folder whose name is Latin-1, not UTF-8: the report lands in that very folder.
void TestReport::TargetFolderThatIsNotUtf8() {
    ProgramFolder folder;
    TempFolder out;
    // The folder name is built as bytes with a Latin-1 ü, which is not valid UTF-8, so only the
    // byte-level calls below can reach it.
    const QByteArray latin1 = QFile::encodeName(out.Path()) + "Berichte f\xfcr 2026";
    QCOMPARE(mkdir(latin1.constData(), 0700), 0);
    const ByteRun run = RunBytes(folder.program, {"--report", "2026-03-01", "2026-03-03",
                                                  latin1 + "/b.pdf", "--host", kHost.toUtf8()});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    struct stat info {};
    // The report must be a regular file of more than 1000 bytes under the exact byte path given.
    QCOMPARE(stat((latin1 + "/b.pdf").constData(), &info), 0);
    QVERIFY(S_ISREG(info.st_mode) && info.st_size > 1000);
    // Nothing beside it: no other folder made, no file of another spelling.
    QCOMPARE(FilesIn(out.Path()).size(), 0); // Qt cannot list a name that is not UTF-8 …
    // rmdir fails on a folder that is not empty, which shows the report lies in it even though Qt
    // cannot list it.
    QCOMPARE(rmdir(latin1.constData()), -1); // … but the folder holds the report
    QCOMPARE(unlink((latin1 + "/b.pdf").constData()), 0);
    // After the report is removed the folder is empty and goes, which shows nothing else was
    // written into it.
    QCOMPARE(rmdir(latin1.constData()), 0);
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_MAIN(TestReport)
#include "test_report.moc"
