// The settings file through the program's profile access, on real files in a temp folder:
// what a read finds, what a write leaves in the file byte for byte, the remembered path, a
// value that tries to start new lines, and files or folders the user may not write.
#include "FileBytes.h"
#include "LocaleCheck.h"
#include "RunInChild.h"
#include "TempFolder.h"
#include "common/ProfileSettings.h"

#include <QtTest>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The section that every write in this file goes to.
const QString kOptions = QStringLiteral("Options");
// U+FEFF is the code point a byte-order mark encodes; in UTF-8 it is the bytes EF BB BF, so rows
// below can check that such a character inside a key or value is kept and not taken for a mark.
const QChar kZeroWidthNoBreak(0xFEFF);

// Removes only spaces and tabs from both ends; for example " \tneu " gives "neu", and a text of
// only blanks gives an empty string because first meets last. It predicts what a read returns for
// a value written with blanks around it.
QString TrimBlanksAndTabs(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && (text[first] == u' ' || text[first] == u'\t'))
        ++first;
    while (last > first && (text[last - 1] == u' ' || text[last - 1] == u'\t'))
        --last;
    return text.mid(first, last - first);
}

// Counts how often a file of a folder is opened, through inotify on the folder.
class OpenCounter {
public:
    // IN_NONBLOCK makes read in Take return at once when no events are queued, which is how its
    // loop ends; if inotify_init1 fails, fd_ stays negative and Valid reports false.
    explicit OpenCounter(const QString& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0)
            inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN);
    }
    ~OpenCounter() {
        if (fd_ >= 0)
            close(fd_);
    }
    // Tests check this before relying on Take's counts.
    bool Valid() const { return fd_ >= 0; }
    // The opens of name since the last call.
    int Take(const QString& name) {
        // Drains every queued event: each record is an inotify_event header followed by len bytes
        // of name, so the offset advances by both. Events with len 0 concern the watched folder
        // itself and are skipped. Opens by any process under that name count, including the test's
        // own ReadBytes and WriteBytes.
        int count = 0;
        // The buffer is aligned for inotify_event so each record's header can be read in place.
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            // With the descriptor non-blocking, an empty queue makes read fail with no data, which
            // ends the drain.
            if (n <= 0)
                return count;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && QFile::decodeName(event->name) == name)
                    ++count;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    // The inotify descriptor, negative if it could not be made; closed by the destructor.
    int fd_;
};

} // namespace

// Each test makes its files in a fresh TempFolder and a fresh ProfileSettings, so no remembered
// path or stored content carries over between rows.
class TestProfileSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RequireAskedLocale(); }

    void read_data() {
        // A null array means no file is made, while an empty array makes a file of zero bytes; the
        // two rows test both.
        QTest::addColumn<QByteArray>("content"); // a null array: no file at all
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const QString d = QStringLiteral("<default>");
        // The section column defaults to "Options"; every row below keeps that default.
        auto row = [](const char* name, const QByteArray& content, const char* key,
                      const QString& expected, const char* section = "Options") {
            QTest::newRow(name) << content << QString::fromLatin1(section)
                                << QString::fromLatin1(key) << expected;
        };
        row("no file", QByteArray(), "Interval", d);
        row("empty file", "", "Interval", d);
        row("plain", "[Options]\r\nInterval=3\r\n", "Interval", "3");
        row("missing section", "[Other]\r\nInterval=3\r\n", "Interval", d);
        row("missing key", "[Options]\r\nServer=x\r\n", "Interval", d);
        // A key belongs to the latest section header above it, so Interval here is in [Other].
        row("other section's key", "[Options]\r\n[Other]\r\nInterval=3\r\n", "Interval", d);
        // Section and key names match regardless of case.
        row("case of names", "[oPTIONS]\r\nINTERVAL=3\r\n", "interval", "3");
        // Spaces and tabs around the brackets, the section name, the key, the '=' and the value
        // are all dropped.
        row("blanks and tabs", " [ Options ] \r\n \tInterval \t= \t3 \t\r\n", "Interval", "3");
        row("empty value is not missing", "[Options]\r\nServer=\r\n", "Server", "");
        // A matching pair of double or single quotes around the value is removed, and the blanks
        // inside it are kept.
        row("double quotes", "[Options]\r\nServer=\" a b \"\r\n", "Server", " a b ");
        row("single quotes", "[Options]\r\nServer='x'\r\n", "Server", "x");
        // A quote with no partner is kept as part of the value.
        row("unmatched quote", "[Options]\r\nServer=\"x\r\n", "Server", "\"x");
        // Only the first '=' splits key from value.
        row("equals in value", "[Options]\r\nServer=a=b\r\n", "Server", "a=b");
        // A UTF-8 byte-order mark at the start of the file is skipped, so the first section is
        // still found.
        row("byte-order mark", "\xEF\xBB\xBF[Options]\r\nInterval=3\r\n", "Interval", "3");
        row("LF only", "[Options]\nA=1\nInterval=3\n", "Interval", "3");
        row("CR only", "[Options]\rA=1\rInterval=3\r", "Interval", "3");
        // LF, CR and CR LF each end a line, and one file may mix them.
        row("mixed line ends", "[Options]\nA=1\r\nB=2\rInterval=3", "Interval", "3");
        row("no final line end", "[Options]\r\nInterval=3", "Interval", "3");
        row("comment", "[Options]\r\n;Interval=5\r\n", "Interval", d);
        row("line without equals", "[Options]\r\nInterval\r\n", "Interval", d);
        row("key before any section", "Interval=5\r\n[Options]\r\n", "Interval", d);
        // Within a section, the first line whose key matches gives the value.
        row("first key wins", "[Options]\r\nInterval=1\r\ninterval=2\r\n", "Interval", "1");
        // Only the first matching section is searched; the key in the second [options] is never
        // seen, so the default comes back.
        row("first section wins", "[Options]\r\nA=1\r\n[options]\r\nInterval=2\r\n", "Interval", d);
        row("UTF-8", "[Options]\r\nServer=M\xC3\xBCller\r\n", "Server", QStringLiteral("Müller"));
        // The byte 0xFC alone is not valid UTF-8, and the read still gives ü, as for Latin-1.
        row("Latin-1", "[Options]\r\nServer=M\xFCller\r\n", "Server", QStringLiteral("Müller"));
        // The length 25 makes QByteArray keep the NUL and "cd": 11 bytes of "[Options]\r\n", 9 of
        // "Server=ab", then NUL, "cd" and "\r\n".
        row("value ends at NUL", QByteArray("[Options]\r\nServer=ab\0cd\r\n", 25), "Server", "ab");
        // Text after the closing bracket of a section line does not stop the section from
        // matching.
        row("section line with text after it", "[Options] ; main\r\nInterval=3\r\n", "Interval",
            "3");
    }
    void read() {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        TempFolder folder;
        const QString path = folder.File(QStringLiteral("Echolotse.ini"));
        if (!content.isNull())
            WriteBytes(path, content);
        ProfileSettings profile;
        QCOMPARE(profile.ReadProfileString(section, key, QStringLiteral("<default>"), path),
                 expected);
        // A read never changes the file and never creates one.
        QCOMPARE(ReadBytes(path), content.isNull() ? QByteArray() : content);
    }

    // A value longer than the read buffer comes back as its first 32766 characters; the
    // default text too.
    void longValueIsCut() {
        TempFolder folder;
        const QString path = folder.File(QStringLiteral("Echolotse.ini"));
        const QString value = QString(40000, QLatin1Char('a'));
        WriteBytes(path, "[Options]\r\nServer=" + value.toLatin1() + "\r\nInterval=3\r\n");
        ProfileSettings profile;
        // The 40000 characters come back cut to 32766, and the Interval line after the long line
        // is still found.
        QCOMPARE(profile.ReadProfileString(kOptions, QStringLiteral("Server"), {}, path),
                 value.left(32766));
        // No path is given here, so the path named by the previous call is used; a long default is
        // cut the same way.
        QCOMPARE(profile.ReadProfileString(kOptions, QStringLiteral("Missing"), value),
                 value.left(32766));
        QCOMPARE(profile.ReadProfileString(kOptions, QStringLiteral("Interval"), {}),
                 QStringLiteral("3"));
        // A value of exactly 32766 characters is written and read back whole.
        const QString exact = QString(32766, QLatin1Char('b'));
        profile.WriteProfileString(kOptions, QStringLiteral("Server"), exact);
        QCOMPARE(profile.ReadProfileString(kOptions, QStringLiteral("Server"), {}), exact);
    }

    void write_data() {
        QTest::addColumn<QByteArray>("before"); // a null array: no file at all
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        auto row = [](const char* name, const QByteArray& before, const char* key,
                      const QString& value, const QByteArray& after) {
            QTest::newRow(name) << before << QString::fromLatin1(key) << value << after;
        };
        // With no file, a write makes one holding the section and the key, ending each line with
        // CR LF.
        row("no file", QByteArray(), "Interval", "6", "[Options]\r\nInterval=6\r\n");
        row("empty file", "", "Interval", "6", "[Options]\r\nInterval=6\r\n");
        // A file holding only a byte-order mark keeps the mark in front of the new lines.
        row("byte-order mark only", "\xEF\xBB\xBF", "Interval", "6",
            "\xEF\xBB\xBF[Options]\r\nInterval=6\r\n");
        row("replace", "[Options]\r\nInterval=3\r\nServer=x\r\n", "Interval", "12",
            "[Options]\r\nInterval=12\r\nServer=x\r\n");
        // A replaced key line is written again as key=value with no blanks, keeping the key's case
        // as found in the file; the section line is left as it was.
        row("replace makes a plain key line", "[OPTIONS]\r\n  interval =  3  \r\n", "Interval", "6",
            "[OPTIONS]\r\ninterval=6\r\n");
        row("replace drops the blanks before the value", "[Options]\r\nServer=   alt\r\n", "Server",
            "neu", "[Options]\r\nServer=neu\r\n");
        // The replaced line keeps its own line end, here a lone CR.
        row("replace keeps a lone CR line end", "[Options]\rServer= \talt\r", "Server", "neu",
            "[Options]\rServer=neu\r");
        row("replace quoted", "[Options]\r\nServer=\"old\"\r\n", "Server", "new",
            "[Options]\r\nServer=new\r\n");
        row("replace empty", "[Options]\r\nServer=\r\n", "Server", "x",
            "[Options]\r\nServer=x\r\n");
        row("replace with empty", "[Options]\r\nServer=x\r\n", "Server", "",
            "[Options]\r\nServer=\r\n");
        // Only the first matching key, in the first matching section, is replaced; the later ones
        // keep their bytes.
        row("replace first of two", "[Options]\r\nServer=a\r\nServer=b\r\n", "Server", "c",
            "[Options]\r\nServer=c\r\nServer=b\r\n");
        row("replace in first section", "[Options]\r\nServer=a\r\n[Options]\r\nServer=b\r\n",
            "Server", "c", "[Options]\r\nServer=c\r\n[Options]\r\nServer=b\r\n");
        // A last line without a line end stays without one after its value is replaced.
        row("replace on last line", "[Options]\r\nInterval=3", "Interval", "6",
            "[Options]\r\nInterval=6");
        row("byte-order mark kept", "\xEF\xBB\xBF[Options]\r\nInterval=3\r\n", "Interval", "6",
            "\xEF\xBB\xBF[Options]\r\nInterval=6\r\n");
        // A new key goes after the last non-blank line of its section, so the blank line before
        // [Other] stays between the sections.
        row("add key after last line of section",
            "[Options]\r\nInterval=3\r\n\r\n[Other]\r\nA=1\r\n", "Server", "x",
            "[Options]\r\nInterval=3\r\nServer=x\r\n\r\n[Other]\r\nA=1\r\n");
        row("add key to empty section", "[Options]\r\n[Other]\r\n", "Server", "x",
            "[Options]\r\nServer=x\r\n[Other]\r\n");
        // The new line is joined with CR LF, and the file still has no final line end.
        row("add key without final line end", "[Options]\r\nInterval=3", "Server", "x",
            "[Options]\r\nInterval=3\r\nServer=x");
        // A missing section is added at the end of the file, with the key under it.
        row("add section", "[Other]\r\nA=1\r\n", "Interval", "6",
            "[Other]\r\nA=1\r\n[Options]\r\nInterval=6\r\n");
        // The added lines use the file's first line end, LF here, and a line end is put after the
        // old last line.
        row("add section without final line end", "[Other]\nA=1", "Interval", "6",
            "[Other]\nA=1\n[Options]\nInterval=6\n");
        // A key above every section line belongs to no section, so a new [Options] section is
        // added.
        row("key before any section is not ours", "Interval=3\n", "Interval", "6",
            "Interval=3\n[Options]\nInterval=6\n");
        row("LF only", "[Options]\nInterval=3\n", "Server", "x",
            "[Options]\nInterval=3\nServer=x\n");
        row("CR only", "[Options]\rInterval=3\r", "Server", "x",
            "[Options]\rInterval=3\rServer=x\r");
        // With mixed line ends, the one that ends the file's first line, LF here, is used for the
        // new line.
        row("mixed takes the first", "[Options]\nA=1\r\nB=2\r", "Server", "x",
            "[Options]\nA=1\r\nB=2\rServer=x\n");
        // The first line end here is a lone CR. A lone CR put right before the blank LF line would
        // join it into one CR LF and the blank line would be lost, so the expected bytes hold CR
        // LF followed by the LF of the blank line.
        row("CR line end before a blank LF line", "[Top]\r[Options]\na=1\n\n[Next]\n", "Server",
            "x", "[Top]\r[Options]\na=1\nServer=x\r\n\n[Next]\n");
        // Lines the write does not touch keep their Latin-1 bytes as they are.
        row("Latin-1 lines kept", "; M\xFCller\r\n[Options]\r\nServer=M\xFCller\r\nInterval=3\r\n",
            "Interval", "6", "; M\xFCller\r\n[Options]\r\nServer=M\xFCller\r\nInterval=6\r\n");
        // The literal is split because "\xBC" followed by "c" would be read as one longer hex
        // escape; the value is stored as UTF-8.
        row("UTF-8 value", "[Options]\r\n", "Server", QStringLiteral("bücher.example"),
            "[Options]\r\nServer=b\xC3\xBC"
            "cher.example\r\n");
        // A value is cut at its first LF, CR or NUL, and the rest is dropped.
        row("value cut at LF", "[Options]\r\n", "Server", "a\nInterval=1",
            "[Options]\r\nServer=a\r\n");
        row("value cut at CR", "[Options]\r\n", "Server", "a\rb", "[Options]\r\nServer=a\r\n");
        // The length 3 makes fromLatin1 keep the NUL inside the value.
        row("value cut at NUL", "[Options]\r\n", "Server", QString::fromLatin1("a\0b", 3),
            "[Options]\r\nServer=a\r\n");
    }
    void write() {
        QFETCH(QByteArray, before);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        TempFolder folder;
        const QString path = folder.File(QStringLiteral("Echolotse.ini"));
        if (!before.isNull())
            WriteBytes(path, before);
        ProfileSettings profile;
        profile.WriteProfileString(kOptions, key, value, path);
        QCOMPARE(ReadBytes(path), after);
        // After a write the folder holds the settings file and nothing else, hidden files
        // included.
        QCOMPARE(QDir(folder.Path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("Echolotse.ini")});
    }

    // A file the user edited by hand keeps every line the program does not own through a run's
    // writes, and reads back what was written.
    void handEditedFileRoundTrip() {
        TempFolder folder;
        const QString path = folder.File(QStringLiteral("Echolotse.ini"));
        const QByteArray edited = "; Einstellungen von Hand\n"
                                  "[Fenster]\n"
                                  "Links = 10\n"
                                  "\n"
                                  "  [ options ]\n"
                                  "  SERVER   =   alt.example  \n"
                                  "pingonstartup=1 ; an\n"
                                  "Unbekannte Zeile\n"
                                  "\n"
                                  "[Zuletzt]\n"
                                  "Wert=\xE4";
        WriteBytes(path, edited);
        ProfileSettings profile;
        // The key is missing, so the default comes back; this call also names the file for the
        // writes below.
        QCOMPARE(profile.ReadProfileString(kOptions, QStringLiteral("Interval"),
                                           QStringLiteral("-1"), path),
                 QStringLiteral("-1"));
        profile.WriteProfileString(kOptions, QStringLiteral("Interval"), QStringLiteral("6"));
        profile.WriteProfileString(kOptions, QStringLiteral("Server"),
                                   QStringLiteral("neu.example"));
        profile.WriteProfileString(kOptions, QStringLiteral("Interval"), QStringLiteral("13"));
        // In the expected bytes, SERVER keeps its case, the indented section line stays as it was,
        // Interval is added after "Unbekannte Zeile", the last non-blank line of the section, and
        // the last line still has no line end.
        const QByteArray expected = "; Einstellungen von Hand\n"
                                    "[Fenster]\n"
                                    "Links = 10\n"
                                    "\n"
                                    "  [ options ]\n"
                                    "SERVER=neu.example\n"
                                    "pingonstartup=1 ; an\n"
                                    "Unbekannte Zeile\n"
                                    "Interval=13\n"
                                    "\n"
                                    "[Zuletzt]\n"
                                    "Wert=\xE4";
        QCOMPARE(ReadBytes(path), expected);
        // The key is looked up in lower case and still found.
        QCOMPARE(profile.ReadProfileString(kOptions, QStringLiteral("server"), {}),
                 QStringLiteral("neu.example"));
        QCOMPARE(profile.ReadProfileString(kOptions, QStringLiteral("Interval"), {}),
                 QStringLiteral("13"));
        // A ';' after the value does not start a comment, so "; an" is part of the value.
        QCOMPARE(profile.ReadProfileString(kOptions, QStringLiteral("PingOnStartup"), {}),
                 QStringLiteral("1 ; an"));
        // The single byte E4 is read back as ä.
        QCOMPARE(profile.ReadProfileString(QStringLiteral("Zuletzt"), QStringLiteral("Wert"), {}),
                 QStringLiteral("ä"));
    }

    // A pasted host with line breaks must not add keys or sections to the file.
    void injection_data() {
        QTest::addColumn<QString>("host");
        QTest::newRow("LF") << "x\n[Options]\nPingOnStartup=1";
        QTest::newRow("CR LF") << "x\r\n[Options]\r\nPingOnStartup=1";
        QTest::newRow("CR") << "x\r[Options]\rPingOnStartup=1";
        // The length 28 keeps the NUL: x, NUL, LF, 9 bytes of "[Options]", LF, then 15 bytes of
        // "PingOnStartup=1".
        QTest::newRow("NUL") << QString::fromLatin1("x\0\n[Options]\nPingOnStartup=1", 28);
    }
    void injection() {
        QFETCH(QString, host);
        TempFolder folder;
        const QString path = folder.File(QStringLiteral("Echolotse.ini"));
        WriteBytes(path, "[Options]\r\nInterval=3\r\nServer=alt\r\n");
        ProfileSettings profile;
        profile.WriteProfileString(kOptions, QStringLiteral("Server"), host, path);
        // Only the text before the first line break or NUL is written, so the file gains no line
        // and only Server changes.
        QCOMPARE(ReadBytes(path), QByteArray("[Options]\r\nInterval=3\r\nServer=x\r\n"));
        // No PingOnStartup key can be found afterwards.
        QCOMPARE(profile.ReadProfileString(kOptions, QStringLiteral("PingOnStartup"),
                                           QStringLiteral("0")),
                 QStringLiteral("0"));
    }

    // The first access that names the file is remembered; later ones use it, a new name
    // replaces it, and before any name nothing is read or written anywhere.
    void profilePathIsRemembered() {
        TempFolder folder;
        TempFolder cwd;
        const QString oldCwd = QDir::currentPath();
        // The working folder holds an Echolotse.ini, to show that calls made before any path is
        // named do not look for the file there.
        QVERIFY(QDir::setCurrent(cwd.Path()));
        ProfileSettings profile;
        WriteBytes(cwd.File(QStringLiteral("Echolotse.ini")), "[Options]\r\nInterval=3\r\n");
        // Nothing is read yet, so the default comes back although the file has Interval=3.
        QCOMPARE(
            profile.ReadProfileString(kOptions, QStringLiteral("Interval"), QStringLiteral("-1")),
            QStringLiteral("-1"));
        profile.WriteProfileString(kOptions, QStringLiteral("Interval"), QStringLiteral("6"));
        // The write without a path made no file and changed none.
        QCOMPARE(QDir(cwd.Path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("Echolotse.ini")});
        QCOMPARE(ReadBytes(cwd.File(QStringLiteral("Echolotse.ini"))),
                 QByteArray("[Options]\r\nInterval=3\r\n"));
        // The old working folder is put back before the named-path steps.
        QVERIFY(QDir::setCurrent(oldCwd));

        const QString first = folder.File(QStringLiteral("Echolotse.ini"));
        const QString second = folder.File(QStringLiteral("Zweite.ini"));
        profile.WriteProfileString(kOptions, QStringLiteral("Interval"), QStringLiteral("1"),
                                   first);
        // The path given to the write is now the remembered one.
        QCOMPARE(profile.ProfilePath(), first);
        profile.WriteProfileString(kOptions, QStringLiteral("Server"), QStringLiteral("a"));
        QCOMPARE(ReadBytes(first), QByteArray("[Options]\r\nInterval=1\r\nServer=a\r\n"));
        // Naming a second path switches to it; that file does not exist yet, so the empty default
        // comes back.
        QCOMPARE(profile.ReadProfileString(kOptions, QStringLiteral("Server"), {}, second), "");
        profile.WriteProfileString(kOptions, QStringLiteral("Server"), QStringLiteral("b"));
        QCOMPARE(ReadBytes(second), QByteArray("[Options]\r\nServer=b\r\n"));
        // Once the second path is used, the first file is left alone.
        QCOMPARE(ReadBytes(first), QByteArray("[Options]\r\nInterval=1\r\nServer=a\r\n"));
    }

    // A file the program creates can be read by others, as any file the user makes.
    void createdFileHasOrdinaryPermissions() {
        TempFolder folder;
        const QString path = folder.File(QStringLiteral("Echolotse.ini"));
        // With umask 022, the file mode 0644 can only come from asking for 0644 or 0666 at
        // creation, not from a private mode such as 0600.
        const mode_t oldMask = umask(022);
        ProfileSettings profile;
        profile.WriteProfileString(kOptions, QStringLiteral("Interval"), QStringLiteral("6"), path);
        // The old mask is put back before the checks, so a failing check does not leave it
        // changed.
        umask(oldMask);
        struct stat info {};
        QCOMPARE(stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0644));
    }

    // Permission faults, with root's privilege dropped for the step: reads work wherever the
    // file can be read; a write that cannot happen leaves the file as it was and says nothing;
    // a writable file in a folder that takes no new files is written in place.
    void rewriteNeverGrowsALine_data();
    // These four slots are declared here and defined after the class; as private slots, Qt runs
    // them like the others.
    void rewriteNeverGrowsALine();
    void fileIsReadOncePerChange();
    void settingsFileThatIsALink_data();
    void settingsFileThatIsALink();

    void permissions_data() {
        QTest::addColumn<int>("folderMode");
        // -1 means the file is never made.
        QTest::addColumn<int>("fileMode"); // -1: no file
        QTest::addColumn<bool>("written");
        // A read-only file can still be read, and the write leaves it as it was.
        QTest::newRow("read-only file") << 0777 << 0444 << false;
        // The folder takes no new file, but the file can be written, and the row expects the
        // change made in that file.
        QTest::newRow("read-only folder, writable file") << 0555 << 0666 << true;
        QTest::newRow("read-only folder, no file") << 0555 << -1 << false;
        // Mode 0222 lets nobody read the file, so the read gives the default and the row expects
        // the bytes unchanged.
        QTest::newRow("file that cannot be read") << 0777 << 0222 << false;
    }
    void permissions() {
        QFETCH(int, folderMode);
        QFETCH(int, fileMode);
        QFETCH(bool, written);
        TempFolder folder;
        const QString path = folder.File(QStringLiteral("Echolotse.ini"));
        const QByteArray before = "; von Hand\r\n[Options]\r\nInterval=3\r\nServer=alt\r\n";
        const QByteArray folderName = QFile::encodeName(folder.dir.path());
        const QByteArray fileName = QFile::encodeName(path);
        if (fileMode >= 0) {
            WriteBytes(path, before);
            QCOMPARE(chmod(fileName.constData(), mode_t(fileMode)), 0);
        }
        QCOMPARE(chmod(folderName.constData(), mode_t(folderMode)), 0);

        // The process that runs the step is neither owner nor in the group, so only the "others"
        // read bit 0004 decides whether it can read the file.
        const bool readable = fileMode >= 0 && (fileMode & 0004);
        // The lambda's return value comes back as result; 1 marks a read that found the wrong
        // value.
        const int result = RunAsNobody([&] {
            ProfileSettings profile;
            const QString server = profile.ReadProfileString(kOptions, QStringLiteral("Server"),
                                                             QStringLiteral("<default>"), path);
            if (server != (readable ? QStringLiteral("alt") : QStringLiteral("<default>")))
                return 1;
            // The write gives no result, so whether it happened shows only in the file's bytes
            // checked below.
            profile.WriteProfileString(kOptions, QStringLiteral("Server"), QStringLiteral("neu"));
            return 0;
        });
        // The folder is made writable again before any check, so a failing check still leaves
        // TempFolder able to remove it.
        chmod(folderName.constData(), 0700);
        QCOMPARE(result, 0);

        const QStringList expectedFiles =
            fileMode >= 0 ? QStringList{QStringLiteral("Echolotse.ini")} : QStringList{};
        // QDir::System also lists entries such as broken links, so no leftover of any kind may
        // remain in the folder.
        QCOMPARE(QDir(folder.Path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 expectedFiles);
        if (fileMode < 0)
            return;
        struct stat info {};
        QCOMPARE(stat(fileName.constData(), &info), 0);
        // The file keeps its mode, including after a write in place.
        QCOMPARE(int(info.st_mode & 0777), fileMode);
        // The file is made readable to the test so its bytes can be checked even when its mode was
        // 0222.
        QCOMPARE(chmod(fileName.constData(), 0600), 0);
        QByteArray expected = before;
        // When written, only the Server line changes; the hand-written comment and Interval keep
        // their bytes.
        if (written)
            expected.replace("Server=alt", "Server=neu");
        QCOMPARE(ReadBytes(path), expected);
    }
};

void TestProfileSettings::rewriteNeverGrowsALine_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // The line is checked as a whole line: after an LF and ending in CR LF.
    QTest::addColumn<QByteArray>("line"); // the key's line after any number of writes
    // The first write drops the blanks kept before "alt", and later writes give the same line.
    QTest::newRow("blanks kept in the file")
        << QByteArray("[Options]\r\nServer=   alt\r\n") << "Server"
        << "neu" << QByteArray("Server=neu");
    // A value's own leading blank is written as it is; the read below trims it, which
    // TrimBlanksAndTabs predicts.
    QTest::newRow("value with a leading blank")
        << QByteArray("[Options]\r\nServer=alt\r\n") << "Server"
        << " neu" << QByteArray("Server= neu");
    QTest::newRow("value with a leading tab") << QByteArray("[Options]\r\n") << "Server"
                                              << "\tneu" << QByteArray("Server=\tneu");
    // U+FEFF at the start of a value is written as the bytes EF BB BF and is not taken for a
    // byte-order mark on the next write.
    QTest::newRow("value starting with U+FEFF")
        << QByteArray("[Options]\r\n") << "Server" << (kZeroWidthNoBreak + QStringLiteral("x"))
        << QByteArray("Server=\xEF\xBB\xBFx");
    // A key line may begin with EF BB BF, since it is not at the start of the file.
    QTest::newRow("key starting with U+FEFF")
        << QByteArray("[Options]\r\n") << (kZeroWidthNoBreak + QStringLiteral("Server")) << "x"
        << QByteArray("\xEF\xBB\xBFServer=x");
    // The file's real byte-order mark at the start and the U+FEFF in the key and in the value are
    // each kept.
    QTest::newRow("key and value with U+FEFF, file with byte-order mark")
        << QByteArray("\xEF\xBB\xBF[Options]\r\n") << (kZeroWidthNoBreak + QStringLiteral("k"))
        << (kZeroWidthNoBreak + QStringLiteral("v")) << QByteArray("\xEF\xBB\xBFk=\xEF\xBB\xBFv");
}

// Writing the same key again and again leaves one line of the same length, and the written
// value is what a read finds (the reader's trimming of blanks aside).
void TestProfileSettings::rewriteNeverGrowsALine() {
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, line);
    TempFolder folder;
    const QString path = folder.File(QStringLiteral("Echolotse.ini"));
    WriteBytes(path, before);
    ProfileSettings profile;
    profile.WriteProfileString(kOptions, key, value, path);
    const QByteArray once = ReadBytes(path);
    // On failure, the file's bytes are shown as the message.
    QVERIFY2(once.contains("\n" + line + "\r\n"), once.constData());
    // Three more writes of the same value, through the remembered path, must leave the file byte
    // for byte as after the first, so nothing adds up on the line from one write to the next.
    for (int i = 0; i < 3; ++i)
        profile.WriteProfileString(kOptions, key, value);
    QCOMPARE(ReadBytes(path), once);
    // A new object has no remembered path or content, so this read comes from the file itself.
    ProfileSettings fresh;
    QCOMPARE(fresh.ReadProfileString(kOptions, key, QStringLiteral("<default>"), path),
             TrimBlanksAndTabs(value));
}

// At start the settings are read once, however many keys are looked at and although the
// interval is written back; a change made by hand is seen at the next access.
void TestProfileSettings::fileIsReadOncePerChange() {
    TempFolder folder;
    const QString path = folder.File(QStringLiteral("Echolotse.ini"));
    WriteBytes(path, "[Options]\r\nInterval=3\r\nServer=alt\r\n");
    // The watch starts after the file is made, so that write is not counted.
    OpenCounter opens(folder.Path());
    QVERIFY(opens.Valid());
    ProfileSettings profile;
    QCOMPARE(profile.ReadProfileString(kOptions, QStringLiteral("Interval"), "-1", path), "3");
    profile.WriteProfileString(kOptions, QStringLiteral("Interval"), QStringLiteral("3"));
    QCOMPARE(profile.ReadProfileString(kOptions, QStringLiteral("Server"), {}), "alt");
    QCOMPARE(profile.ReadProfileString(kOptions, QStringLiteral("PingOnStartup"), "0"), "0");
    profile.WriteProfileString(kOptions, QStringLiteral("Server"), QStringLiteral("neu"));
    QCOMPARE(profile.ReadProfileString(kOptions, QStringLiteral("Server"), {}), "neu");
    // Only opens under the file's own name count; across three reads and two writes, the file is
    // opened under that name once.
    QCOMPARE(opens.Take(QStringLiteral("Echolotse.ini")), 1);
    QCOMPARE(ReadBytes(path), QByteArray("[Options]\r\nInterval=3\r\nServer=neu\r\n"));

    // Changed by hand, same length: read again.
    WriteBytes(path, "[Options]\r\nInterval=4\r\nServer=abc\r\n");
    // Drains the opens made by the test's own WriteBytes, so the next count holds only the
    // program's opens.
    opens.Take(QStringLiteral("Echolotse.ini"));
    QCOMPARE(profile.ReadProfileString(kOptions, QStringLiteral("Server"), {}), "abc");
    profile.WriteProfileString(kOptions, QStringLiteral("PingOnStartup"), QStringLiteral("1"));
    // The change by hand causes one more open under the file's name, and the write then builds on
    // the new content: Interval=4 and Server=abc stay.
    QCOMPARE(opens.Take(QStringLiteral("Echolotse.ini")), 1);
    QCOMPARE(ReadBytes(path),
             QByteArray("[Options]\r\nInterval=4\r\nServer=abc\r\nPingOnStartup=1\r\n"));
    // Removed by hand: the defaults, and the next write makes a new file.
    QVERIFY(QFile::remove(path));
    // With the file gone, the read gives the default, not the value last known.
    QCOMPARE(profile.ReadProfileString(kOptions, QStringLiteral("Server"), "<default>"),
             "<default>");
    profile.WriteProfileString(kOptions, QStringLiteral("Interval"), QStringLiteral("6"));
    // The new file holds only Interval; the values from before the file was removed are not
    // written back.
    QCOMPARE(ReadBytes(path), QByteArray("[Options]\r\nInterval=6\r\n"));
}

// A settings file that is a symbolic link is read through it; it is written only in place of a
// target in the same folder as the link (the target is replaced, the link stays), never to a
// place outside the program's folder and never to a target that does not exist.
void TestProfileSettings::settingsFileThatIsALink_data() {
    // Every target path is given from the temp root, and the link itself is App/Echolotse.ini.
    QTest::addColumn<QString>("target"); // relative to the temp root; the program's folder is App/
    QTest::addColumn<bool>("relative");  // the link holds the target relative to its folder
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("written");
    // A link holding the absolute path of a file beside it: read and written.
    QTest::newRow("target beside it") << "App/real.ini" << false << true << true;
    QTest::newRow("relative target beside it") << "App/real.ini" << true << true << true;
    // The path goes through sub and back, but its target lies beside the link, so it is written.
    QTest::newRow("beside it by way of another folder")
        << "App/sub/../real.ini" << false << true << true;
    // A target outside App is read but never written.
    QTest::newRow("target outside the folder") << "outside.ini" << false << true << false;
    QTest::newRow("relative target outside") << "outside.ini" << true << true << false;
    // A target in a sub-folder of App is not written either.
    QTest::newRow("target in a sub-folder") << "App/sub/real.ini" << false << true << false;
    // A link to nothing gives the default, and the write does not create the target.
    QTest::newRow("dangling, beside it") << "App/real.ini" << false << false << false;
    QTest::newRow("dangling, outside") << "outside.ini" << false << false << false;
}

void TestProfileSettings::settingsFileThatIsALink() {
    QFETCH(QString, target);
    QFETCH(bool, relative);
    QFETCH(bool, exists);
    QFETCH(bool, written);
    TempFolder root;
    // mkpath makes App and App/sub together.
    QVERIFY(QDir(root.Path()).mkpath(QStringLiteral("App/sub")));
    const QString path = root.File(QStringLiteral("App/Echolotse.ini"));
    // cleanPath folds "sub/.." away, so "App/sub/../real.ini" names App/real.ini.
    const QString targetPath = QDir::cleanPath(root.File(target));
    const QByteArray before = "[Options]\r\nInterval=3\r\nServer=alt\r\n";
    if (exists)
        WriteBytes(targetPath, before);
    // The link lies in App, so "../" leads back to the temp root; for example the target
    // "outside.ini" gives the link text "../outside.ini".
    const QString linkText = relative ? QStringLiteral("../") + target : root.File(target);
    QVERIFY(QFile::link(linkText, path));

    ProfileSettings profile;
    // The read follows the link to the target.
    QCOMPARE(profile.ReadProfileString(kOptions, QStringLiteral("Server"), "<default>", path),
             exists ? QStringLiteral("alt") : QStringLiteral("<default>"));
    // No path is given, so the write goes through the link path named by the read.
    profile.WriteProfileString(kOptions, QStringLiteral("Server"), QStringLiteral("neu"));

    // The link is still a link after the write, so only the target's content changed.
    QVERIFY(QFileInfo(path).isSymLink());
    if (!exists) {
        // No target file appears for a link to nothing.
        QVERIFY(!QFileInfo::exists(targetPath));
    } else {
        QByteArray expected = before;
        if (written)
            expected.replace("Server=alt", "Server=neu");
        QCOMPARE(ReadBytes(targetPath), expected);
        // Reading again gives "neu" only when the target was written, and "alt" when the write
        // left it.
        QCOMPARE(profile.ReadProfileString(kOptions, QStringLiteral("Server"), {}),
                 written ? QStringLiteral("neu") : QStringLiteral("alt"));
    }
    QStringList expectedFiles{QStringLiteral("Echolotse.ini")};
    // App holds the link, plus real.ini only when the target is that file; after cleanPath,
    // "App/sub/../real.ini" also starts with App/real, while App/sub/real.ini does not.
    if (exists && targetPath.startsWith(root.File(QStringLiteral("App/real"))))
        expectedFiles << QStringLiteral("real.ini");
    // QDir::System makes a link to nothing show in the list as well, and any leftover file would
    // show too.
    QCOMPARE(
        QDir(root.File(QStringLiteral("App"))).entryList(QDir::Files | QDir::Hidden | QDir::System),
        expectedFiles);
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestProfileSettings)
#include "test_profile_settings.moc"
