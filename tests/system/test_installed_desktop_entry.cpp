// The portable folder's desktop entry after a real `cmake --install` into folders with odd
// names: it passes desktop-file-validate, its Exec= starts the program of that folder and its
// Icon= names the icon file there; the rest of the entry is as designed.
#include "DesktopExec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The entry's lines as "key" -> "value" (first group only, which is the only one).
QMap<QString, QString> EntryValues(const QByteArray& entry) {
    // Splits each line at its first "=". Lines without one, such as the group header, are skipped,
    // as are lines starting with "=". A repeated key keeps its last value.
    QMap<QString, QString> values;
    for (const QByteArray& line : entry.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            values.insert(QString::fromUtf8(line.left(equals)),
                          QString::fromUtf8(line.mid(equals + 1)));
    }
    return values;
}

struct Run {
    // -1 stands for a tool that did not finish or did not exit normally.
    int exitCode = -1;
    QString output;
};

// Output and errors are merged into one text for the failure messages. A tool still running after
// 120 s counts as failed.
Run RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return {-1, QStringLiteral("did not finish: ") + process.errorString()};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAll())};
}

} // namespace

class TestInstalledDesktopEntry : public QObject {
    Q_OBJECT
private slots:
    void entryStartsTheProgramOfItsFolder_data() {
        QTest::addColumn<QString>("folderName");
        // True when the program path needs quoting in the Exec line. A percent alone is doubled
        // instead, so "percent only" needs no quotes.
        QTest::addColumn<bool>("quoted"); // the program's path needs quotes in Exec=
        QTest::newRow("blank") << QStringLiteral("Mein Echolotse") << true;
        QTest::newRow("plain") << QStringLiteral("Echolotse") << false;
        QTest::newRow("percent only") << QStringLiteral("Echolotse-100%") << false;
        QTest::newRow("quote, dollar, percent, backtick")
            << QStringLiteral("Echo \"lot\" $HOME 100% `id`") << true;
        QTest::newRow("umlaut, semicolon, brackets")
            << QStringLiteral("Werkzeuge (Jörg); Netz") << true;
        QTest::newRow("field code") << QStringLiteral("Echo %f %U") << true;
    }

    void entryStartsTheProgramOfItsFolder() {
        QFETCH(QString, folderName);
        QFETCH(bool, quoted);
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QString folder = temp.path() + QLatin1Char('/') + folderName;

        // Installs the build folder into the test folder as prefix, as a user would install it.
        const Run install =
            RunTool(QStringLiteral(ECHOLOTSE_CMAKE_COMMAND),
                    {QStringLiteral("--install"), QStringLiteral(ECHOLOTSE_BINARY_DIR),
                     QStringLiteral("--prefix"), folder});
        QVERIFY2(install.exitCode == 0, qPrintable(install.output));

        const QString entryPath = folder + QStringLiteral("/echolotse.desktop");
        QFile file(entryPath);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(entryPath));
        const QByteArray entry = file.readAll();

        const QString validator =
            QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        // A missing validator fails the test instead of skipping it.
        QVERIFY2(!validator.isEmpty(),
                 "desktop-file-validate is missing (package desktop-file-utils, "
                 "scripts/install-deps.sh test)");
        const Run validate = RunTool(validator, {entryPath});
        // Passing needs exit code 0 and no output at all, so warnings fail too. The entry is shown
        // with the output.
        QVERIFY2(validate.exitCode == 0 && validate.output.trimmed().isEmpty(),
                 qPrintable(validate.output + QString::fromUtf8(entry)));

        const QMap<QString, QString> values = EntryValues(entry);
        const QStringList command = ParseExec(values.value(QStringLiteral("Exec")));
        const QString program = folder + QStringLiteral("/echolotse");
        // The parsed Exec must be exactly the installed program with no arguments, however odd the
        // folder name.
        QCOMPARE(command, QStringList{program});
        QCOMPARE(values.value(QStringLiteral("Exec")).startsWith(QLatin1Char('"')), quoted);
        QVERIFY2(QFileInfo(program).isFile() && QFileInfo(program).isExecutable(),
                 qPrintable(program));
        // Same size as the built program, a check that the installed file is that program.
        QCOMPARE(QFileInfo(program).size(), QFileInfo(QStringLiteral(ECHOLOTSE_PROGRAM)).size());

        // Icon is a desktop-entry string, so escapes are undone before it is compared with the
        // path.
        const QString icon = UnescapeDesktopString(values.value(QStringLiteral("Icon")));
        QCOMPARE(icon, folder + QStringLiteral("/echolotse.svg"));
        QVERIFY2(QFileInfo(icon).isFile() && QFileInfo(icon).size() > 0, qPrintable(icon));

        // The entry itself must be executable.
        QVERIFY(QFileInfo(entryPath).isExecutable()); // file managers start it from the folder
        QCOMPARE(values.value(QStringLiteral("Type")), QStringLiteral("Application"));
        QCOMPARE(values.value(QStringLiteral("Name")), QStringLiteral("Echolotse"));
        QCOMPARE(values.value(QStringLiteral("Terminal")), QStringLiteral("false"));
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestInstalledDesktopEntry)
#include "test_installed_desktop_entry.moc"
