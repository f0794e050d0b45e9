// The help page against the program itself: every item of the tray menu, every button and choice
// of the history window, every settings key the program reads (as the window program and as
// --headless read them at start, taken from the settings access's own record) and every option
// of --help is named in resources/hilfe.htm. A key, item or option added later without its help
// text makes this test fail. The figures' words are the program's one set (no second word for
// failures, median or mean).
#include "FakeClock.h"
#include "SilentProbe.h"
#include "TempFolder.h"
#include "headless/CommandLine.h"
#include "headless/HeadlessProgram.h"
#include "ui/Application.h"
#include "ui/HistoryWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocumentFragment>

#include <cstdio>

namespace {

QString PageHtml() {
    QFile file(QStringLiteral(ECHOLOTSE_HELP_PAGE));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The page as a reader sees it: tags gone, entities decoded, runs of blanks as one.
QString PageText() {
    QString text = QTextDocumentFragment::fromHtml(PageHtml()).toPlainText();
    text.replace(QChar::Nbsp, QLatin1Char(' '));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.replace(blanks, QStringLiteral(" "));
}

const QByteArray kSettings("[Options]\r\nServer=127.0.0.1\r\nInterval=0\r\n");

// The keys both programs read, as "Options/Key".
QStringList KeysTheProgramsRead() {
    QStringList keys;
    {
        TempFolder folder;
        QFile ini(folder.File(QStringLiteral("Echolotse.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(kSettings);
        ini.close();
        Application app(ApplicationSetup{folder.Path(), std::make_shared<SilentProbe>()});
        app.Form_Load();
        app.Alerts().Menu().HistoryItem()->trigger(); // whatever the history window reads
        keys = app.Profile().KeysRead();
    }
    {
        TempFolder folder;
        QFile ini(folder.File(QStringLiteral("Echolotse.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(kSettings);
        ini.close();
        FakeClock clock;
        std::FILE* out = std::fopen("/dev/null", "w");
        {
            HeadlessProgram program(
                HeadlessSetup{folder.Path(), std::make_shared<SilentProbe>(), &clock, out});
            program.Start();
            for (const QString& key : program.Profile().KeysRead())
                if (!keys.contains(key))
                    keys.append(key);
        }
        std::fclose(out);
    }
    return keys;
}

} // namespace

class TestHelpPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", config_.Path().toUtf8());
        QVERIFY2(!PageHtml().isEmpty(), ECHOLOTSE_HELP_PAGE);
    }

    // Each settings key is named as code, where the settings file's table lists it.
    void namesEverySettingsKey_data() {
        QTest::addColumn<QString>("key");
        const QStringList keys = KeysTheProgramsRead();
        QVERIFY(keys.size() >= 6); // Interval, Server, PingOnStartup, NotifyAfter, Metrics…
        for (const QString& key : keys)
            QTest::newRow(qPrintable(key)) << key.section(QLatin1Char('/'), 1);
    }
    void namesEverySettingsKey() {
        QFETCH(QString, key);
        QVERIFY2(PageHtml().contains(QStringLiteral("<tr><td><code>%1</code></td>").arg(key)),
                 qPrintable(QStringLiteral("the settings table has no row for %1").arg(key)));
    }

    // Each item of the tray menu (and each button and choice of the history window) by its text.
    void namesEveryItemAndButton_data() {
        QTest::addColumn<QString>("text");
        TempFolder folder;
        QFile ini(folder.File(QStringLiteral("Echolotse.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(kSettings);
        ini.close();
        Application app(ApplicationSetup{folder.Path(), std::make_shared<SilentProbe>()});
        app.Form_Load();
        int items = 0;
        for (QAction* action : app.Alerts().Menu().Menu()->actions())
            if (!action->isSeparator()) {
                QTest::addRow("menu: %s", qPrintable(action->text())) << action->text();
                ++items;
            }
        QVERIFY(items >= 6);
        for (int index : {kBtnInfo, kBtnHelp, kBtnQuit, kBtnHide}) {
            const QString tip = app.MainWindow().Btn(index)->toolTip();
            QTest::addRow("button: %s", qPrintable(tip)) << tip;
        }
        app.History().Open();
        QVERIFY(app.History().Window());
        QStringList seen;
        HistoryWindow* window = app.History().Window();
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            const QString text = button->text();
            // The window's own buttons; the calendar popup's month and year are Qt's.
            if (text.isEmpty() || seen.contains(text) || !button->isVisibleTo(window))
                continue;
            seen << text;
            QTest::addRow("Verlauf: %s", qPrintable(text)) << text;
        }
        QVERIFY(seen.size() >= 5);
    }
    void namesEveryItemAndButton() {
        QFETCH(QString, text);
        QVERIFY2(PageText().contains(text), qPrintable(text));
    }

    void namesEveryOption_data() {
        QTest::addColumn<QString>("option");
        static const QRegularExpression option(QStringLiteral("(--[a-z][a-z-]*)"));
        auto matches = option.globalMatch(HelpText(QStringLiteral("echolotse")));
        int count = 0;
        while (matches.hasNext()) {
            const QString name = matches.next().captured(1);
            QTest::newRow(qPrintable(name)) << name;
            ++count;
        }
        QVERIFY(count >= 3);
    }
    void namesEveryOption() {
        QFETCH(QString, option);
        QVERIFY2(
            PageHtml().contains(QStringLiteral("<code>echolotse %1").arg(option)),
            qPrintable(QStringLiteral("the command-line table has no row for %1").arg(option)));
    }

    // One word per idea: failed measurements are "Fehlschläge", the middle value "Median", the
    // average "Mittelwert"; the page uses no other word for them.
    void usesTheProgramsWords_data() {
        QTest::addColumn<QString>("word");
        for (const char* word : {"durchschnittlich", "Durchschnitt", "mittlere Antwortzeit",
                                 "Fehlversuch", "Mittel ", "Ausfälle:"})
            QTest::newRow(word) << QString::fromUtf8(word);
    }
    void usesTheProgramsWords() {
        QFETCH(QString, word);
        QVERIFY2(!PageText().contains(word), qPrintable(word));
    }

private:
    TempFolder config_;
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_MAIN(TestHelpPage)
#include "test_help_page.moc"
