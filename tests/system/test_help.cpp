// The help button and the links: which help page beside the program is opened (or the
// message when there is none), the maker's site, the URLs handed to the desktop, and the
// support mail's target.
#include "BuildConfig.h"
#include "TempFolder.h"
#include "system/DesktopDocumentOpener.h"
#include "system/Help.h"
#include "system/SupportMail.h"

#include <QDir>
#include <QFile>
#include <QUrlQuery>
#include <QtTest>

namespace {

// Records every target handed over, in order, instead of opening it.
class RecordingOpener final : public DocumentOpener {
public:
    QStringList targets;
    void OpenDocument(const QString& target) override { targets << target; }
};

class RecordingSink final : public MessageSink {
public:
    QStringList texts;
    // Kept parallel to texts: the same index belongs to the same message.
    QList<MessageIcon> icons;
    void ShowMessage(const QString& text, MessageIcon icon) override {
        texts << text;
        icons << icon;
    }
};

} // namespace

class TestHelp : public QObject {
    Q_OBJECT

private slots:
    void showHelp_data() {
        QTest::addColumn<QString>("folderName"); // the program's folder inside the temp folder
        // A trailing "/" makes a folder and a trailing ">" a link to a file that never exists. Any
        // other name is an empty file.
        QTest::addColumn<QStringList>(
            "files"); // "name" a file, "name/" a folder, "name>" a dangling link
        QTest::addColumn<QString>("opened"); // empty: the message instead

        const QString hilfe = QStringLiteral("hilfe.htm");
        const QString index = QStringLiteral("index.htm");
        const QString plain = QStringLiteral("Echolotse");
        // When both pages exist, hilfe.htm wins over index.htm.
        QTest::newRow("both") << plain << QStringList{index, hilfe} << hilfe;
        QTest::newRow("only index") << plain << QStringList{index} << index;
        QTest::newRow("only hilfe") << plain << QStringList{hilfe} << hilfe;
        QTest::newRow("neither") << plain << QStringList{QStringLiteral("readme.txt")} << QString();
        // Names are matched with their exact case.
        QTest::newRow("other case does not match")
            << plain << QStringList{QStringLiteral("HILFE.HTM"), QStringLiteral("Index.htm")}
            << QString();
        // A folder carrying the name does not count, so index.htm is opened instead.
        QTest::newRow("folder named hilfe.htm")
            << plain << QStringList{QStringLiteral("hilfe.htm/"), index} << index;
        QTest::newRow("dangling link named hilfe.htm")
            << plain << QStringList{QStringLiteral("hilfe.htm>")} << QString();
        // Dot-prefixed copies do not count.
        QTest::newRow("hidden copy only")
            << plain << QStringList{QStringLiteral(".hilfe.htm"), QStringLiteral(".index.htm")}
            << QString();
        // Blanks and wildcard characters in the folder must be taken literally, not as a pattern.
        QTest::newRow("folder with blanks and wildcards")
            << QStringLiteral("Meine [Tools] * ?#%") << QStringList{hilfe} << hilfe;
    }

    void showHelp() {
        QFETCH(QString, folderName);
        QFETCH(QStringList, files);
        QFETCH(QString, opened);

        TempFolder temp;
        // The folder is passed with a trailing slash, and the expected target is exactly folder
        // plus the page name.
        const QString folder = temp.File(folderName) + QLatin1Char('/');
        QVERIFY(QDir().mkpath(folder));
        for (const QString& name : files) {
            if (name.endsWith(QLatin1Char('/'))) {
                QVERIFY(QDir().mkpath(folder + name));
            } else if (name.endsWith(QLatin1Char('>'))) {
                // chopped(1) drops the ">". gone.htm is never created, so the link dangles.
                QVERIFY(QFile::link(folder + QStringLiteral("gone.htm"), folder + name.chopped(1)));
            } else {
                QFile file(folder + name);
                // An empty file is enough: only its existence is tested.
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }

        RecordingSink messages;
        RecordingOpener opener;
        ShowHelp(folder, messages, opener);

        if (opened.isEmpty()) {
            QCOMPARE(opener.targets, QStringList());
            QCOMPARE(messages.texts,
                     QStringList{QStringLiteral(
                         "Die Online-Hilfe konnte leider nicht gefunden werden ...")});
            // The missing-help message is shown with the information icon.
            QCOMPARE(messages.icons, QList<MessageIcon>{MessageIcon::Information});
        } else {
            QCOMPARE(opener.targets, QStringList{folder + opened});
            QCOMPARE(messages.texts, QStringList());
        }
    }

    void openMakerSite() {
        RecordingOpener opener;
        OpenMakerSite(opener);
        // The site comes unchanged from the build configuration.
        QCOMPARE(opener.targets, QStringList{QString::fromUtf8(BuildConfig::kMakerSite)});
    }

    // What the desktop receives: a path stays one file, whatever characters its folders hold;
    // an address stays the address it is.
    void documentUrl_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("localFile"); // empty: not a file URL
        QTest::addColumn<QByteArray>("encoded");

        // Blank, hash and percent are percent-encoded, so "#" is not read as a fragment and "%"
        // not as an escape.
        const QString odd = QStringLiteral("/tmp/Meine Tools #1 100%/hilfe.htm");
        QTest::newRow("path with blank, hash and percent")
            << odd << odd << QByteArray("file:///tmp/Meine%20Tools%20%231%20100%25/hilfe.htm");
        QTest::newRow("path with umlaut")
            << QStringLiteral("/tmp/Jörg/hilfe.htm") << QStringLiteral("/tmp/Jörg/hilfe.htm")
            << QByteArray("file:///tmp/J%C3%B6rg/hilfe.htm");
        QTest::newRow("path with colon")
            << QStringLiteral("/tmp/a:b/hilfe.htm") << QStringLiteral("/tmp/a:b/hilfe.htm")
            << QByteArray("file:///tmp/a:b/hilfe.htm");
        QTest::newRow("web address")
            << QStringLiteral("https://www.lotsenhaus.example/ueber-uns.htm") << QString()
            << QByteArray("https://www.lotsenhaus.example/ueber-uns.htm");
        // An already encoded address is passed on as is, not encoded a second time.
        QTest::newRow("mail with encoded subject")
            << QStringLiteral("mailto:a@b.example?subject=Echolotse%20%28V1.0%20A%29") << QString()
            << QByteArray("mailto:a@b.example?subject=Echolotse%20%28V1.0%20A%29");
    }

    void documentUrl() {
        QFETCH(QString, target);
        QFETCH(QString, localFile);
        QFETCH(QByteArray, encoded);
        const QUrl url = DocumentUrl(target);
        QCOMPARE(url.isLocalFile(), !localFile.isEmpty());
        if (!localFile.isEmpty())
            QCOMPARE(url.toLocalFile(), localFile);
        QCOMPARE(url.toEncoded(), encoded);
    }

    void supportMailTarget_data() {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("target");
        // The expected target shows both parts joined into one subject with fixed text, fully
        // percent-encoded.
        QTest::newRow("this release")
            << SupportMailSubject(QStringLiteral(" (V1.0 A)"), QStringLiteral("6.1.0"))
            << QStringLiteral("mailto:support@lotsenhaus.example?subject="
                              "Echolotse%20%28V1.0%20A%29%20unter%20Linux%206.1.0");
        // "&", "=", "#", "?" and "+" are encoded so no mail program splits the subject. The
        // literal "%20" becomes %2520 because its percent is encoded too.
        QTest::newRow("characters a mail program would misread")
            << QStringLiteral("a&b=c#d%20?e+f ü")
            << QStringLiteral("mailto:support@lotsenhaus.example?subject="
                              "a%26b%3Dc%23d%2520%3Fe%2Bf%20%C3%BC");
    }

    void supportMailTarget() {
        QFETCH(QString, subject);
        QFETCH(QString, target);
        const QString built =
            SupportMailTarget(QStringLiteral("support@lotsenhaus.example"), subject);
        QCOMPARE(built, target);
        // What the desktop is handed gives the subject back exactly, encoded once.
        const QUrl url = DocumentUrl(built);
        QCOMPARE(QString::fromLatin1(url.toEncoded()), target);
        QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
                 subject);
        QCOMPARE(url.path(), QStringLiteral("support@lotsenhaus.example"));
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestHelp)
#include "test_help.moc"
