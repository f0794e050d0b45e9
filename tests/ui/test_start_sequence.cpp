// The program's start through its composition root, against a real settings file in a temp
// folder: what the window shows when it first appears, the interval list's one selection,
// the tray icon and hook, and the end of the program after "Beenden".
#include "TempFolder.h"
#include "system/LoadSettings.h"
#include "ui/Application.h"
#include "ui/InfoDialogLauncher.h"
#include "ui/InfoFormFreeware.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <sys/stat.h>

namespace {
// Records, at the moment the window is first shown, what its controls hold.
class ShowWatcher : public QObject {
public:
    explicit ShowWatcher(Form1& form) : form_(form) { form.installEventFilter(this); }
    bool shown = false;
    bool checkedAtShow = false;
    QString hostAtShow;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show && !shown) {
            shown = true;
            checkedAtShow = form_.DoPinkChk()->isChecked();
            hostAtShow = form_.ServerNameTB()->text();
        }
        return false;
    }

private:
    Form1& form_;
};

void WriteSettings(const TempFolder& folder, const QByteArray& text) {
    QFile file(folder.File(QStringLiteral("Echolotse.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}
} // namespace

class TestStartSequence : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void WindowOpensWithTheStoredState_data();
    void WindowOpensWithTheStoredState();
    void StoredIntervalZeroIsSelectedOnce();
    void TrayIconAndHookAfterLoad();
    void QuitEndsTheProgram();
    void InfoDialogKeepsTheProgramAlive();
    void MinimisedInfoDialogComesBackWhenTheWindowUnloads();
    void RefusedSettingsFileIsSaidOnceTheWindowIsShown(); // before a quit of the application
    void QuitOfTheApplicationIsTheSessionsEnd();

private:
    TempFolder config_;
};

void TestStartSequence::initTestCase() {
    // The autostart entry is looked up under the test's own configuration folder.
    qputenv("XDG_CONFIG_HOME", config_.dir.path().toUtf8());
}

void TestStartSequence::WindowOpensWithTheStoredState_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("measuring");
    QTest::addColumn<QString>("host");
    QTest::newRow("ping on startup")
        << QByteArray("[Options]\nServer=127.0.0.1\nInterval=0\nPingOnStartup=1\n") << true
        << "127.0.0.1";
    QTest::newRow("ping on startup 2.5")
        << QByteArray("[Options]\nServer=localhost\nPingOnStartup= 2.5\n") << true << "localhost";
    QTest::newRow("off") << QByteArray("[Options]\nServer=127.0.0.2\nPingOnStartup=0\n") << false
                         << "127.0.0.2";
    QTest::newRow("no file") << QByteArray() << false << QString::fromLatin1(kPlaceholderHostName);
    QTest::newRow("stored (kein)") << QByteArray("[Options]\nServer=(kein)\n") << false << "(kein)";
}

void TestStartSequence::WindowOpensWithTheStoredState() {
    QFETCH(QByteArray, settings);
    QFETCH(bool, measuring);
    QFETCH(QString, host);
    TempFolder folder;
    if (!settings.isEmpty())
        WriteSettings(folder, settings);
    Application program({folder.Path(), nullptr});
    Form1& form = program.MainWindow();
    QCOMPARE(form.ServerNameTB()->text(), QStringLiteral("(kein)")); // before the load

    ShowWatcher watcher(form);
    program.Form_Load();
    QVERIFY(watcher.shown);
    QCOMPARE(watcher.checkedAtShow, measuring);
    QCOMPARE(watcher.hostAtShow, host);
    QCOMPARE(program.State().MeasuringOn, measuring);
    QCOMPARE(program.State().HostName, host);
    QCOMPARE(form.windowTitle(), QStringLiteral("Echolotse"));
    QCOMPARE(program.ProgramName(), QStringLiteral("Echolotse"));
    QVERIFY(form.isVisible());
    QCOMPARE(form.focusWidget(), form.DoPinkChk());
    QCOMPARE(form.AutoStartBox().Marker(), QStringLiteral("OK")); // SyncAutostartBox ran
    QVERIFY(!form.AutoStartChk()->isChecked());
    form.Unload(kUnloadByProgram);
}

void TestStartSequence::StoredIntervalZeroIsSelectedOnce() {
    TempFolder folder;
    WriteSettings(folder, "[Options]\nServer=127.0.0.1\nInterval=0\n");
    Application program({folder.Path(), nullptr});
    QComboBox* list = program.MainWindow().IntervalList();
    QCOMPARE(list->currentIndex(), -1);
    QSignalSpy selections(list, &QComboBox::currentIndexChanged);
    program.Form_Load();
    QCOMPARE(selections.count(), 1);
    QCOMPARE(selections.at(0).at(0).toInt(), 0);
    QCOMPARE(list->count(), kIntervalCount);
    QCOMPARE(program.State().IntervalSeconds, qint16(1));
    program.MainWindow().Unload(kUnloadByProgram);
}

void TestStartSequence::TrayIconAndHookAfterLoad() {
    TempFolder folder;
    Application program({folder.Path(), nullptr});
    QVERIFY(!program.Tray().IsHooked());
    program.Form_Load();
    QVERIFY(program.Tray().IsHooked());
    QCOMPARE(program.Tray().HookedWindow(), &program.MainWindow());
    QVERIFY(program.Tray().Icon());
    // Added with the program's name; without PingOnStartup the tray then says measuring is off.
    QCOMPARE(program.Tray().Icon()->toolTip(), QStringLiteral("Echolotse \u2013 Messung aus"));
    QCOMPARE(program.Tray().LastRecord().uCallbackMessage, 1024u);

    // Hidden by the close box, shown again by a click on the icon.
    QVERIFY(!program.MainWindow().close());
    QVERIFY(!program.MainWindow().isVisible());
    emit program.Tray().Icon()->activated(QSystemTrayIcon::Trigger);
    QCoreApplication::sendPostedEvents(&program.MainWindow());
    QVERIFY(program.MainWindow().isVisible());
    program.MainWindow().Unload(kUnloadByProgram);
}

void TestStartSequence::QuitEndsTheProgram() {
    TempFolder folder;
    WriteSettings(folder, "[Options]\nServer=127.0.0.1\nPingOnStartup=1\n");
    Application program({folder.Path(), nullptr});
    QSignalSpy finished(&program, &Application::Finished);
    program.Form_Load();
    program.MainWindow().BtnClick(kBtnHide);
    QCOMPARE(finished.count(), 0);
    program.BringToFront(); // a second start of the program asks for the window
    QVERIFY(program.MainWindow().isVisible());

    program.MainWindow().BtnClick(kBtnQuit);
    QCOMPARE(finished.count(), 1);
    QVERIFY(!program.MainWindow().Tick().isActive());
    QVERIFY(!program.Tray().Icon());
    QVERIFY(!program.Tray().IsHooked());
    program.BringToFront(); // an unloaded window stays gone
    QVERIFY(!program.MainWindow().isVisible());
}

void TestStartSequence::InfoDialogKeepsTheProgramAlive() {
    TempFolder folder;
    Application program({folder.Path(), nullptr});
    QSignalSpy finished(&program, &Application::Finished);
    program.Form_Load();
    program.MainWindow().BtnClick(kBtnInfo);
    QVERIFY(program.InfoDialog().IsOpen());

    program.MainWindow().BtnClick(kBtnQuit);
    QCOMPARE(finished.count(), 0);
    QVERIFY(!program.MainWindow().Tick().isActive()); // measuring has ended all the same
    QVERIFY(!program.Tray().Icon());

    program.InfoDialog().Dialog()->close();
    QTRY_COMPARE(finished.count(), 1);
}

// The dialog that keeps the program alive is the user's only way to it: a minimised dialog is
// shown normal and in front once the main window has unloaded.
void TestStartSequence::MinimisedInfoDialogComesBackWhenTheWindowUnloads() {
    TempFolder folder;
    Application program({folder.Path(), nullptr});
    program.Form_Load();
    program.MainWindow().BtnClick(kBtnInfo);
    InfoFormFreeware* dialog = program.InfoDialog().Dialog();
    QVERIFY(dialog);
    dialog->showMinimized();
    QVERIFY(dialog->isMinimized());

    program.MainWindow().BtnClick(kBtnQuit);
    QVERIFY(program.MainWindow().IsUnloaded());
    QVERIFY(!dialog->isMinimized());
    QVERIFY(dialog->isVisible());
    program.InfoDialog().Dialog()->close();
}

// The session manager's end of the session (Die) reaches the program as a quit of the
// application: the main window closes for good, also when it is hidden in the tray.
void TestStartSequence::QuitOfTheApplicationIsTheSessionsEnd() {
    TempFolder folder;
    Application program({folder.Path(), nullptr});
    QSignalSpy finished(&program, &Application::Finished);
    program.Form_Load();
    program.MainWindow().BtnClick(kBtnHide);
    QEvent notQuit(QEvent::LanguageChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &notQuit);
    QVERIFY(!program.MainWindow().IsUnloaded());

    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    QVERIFY(program.MainWindow().IsUnloaded());
    QCOMPARE(finished.count(), 1);
    QVERIFY(!program.Tray().Icon());
}

// A FIFO at the settings file's name: the start neither blocks nor reads it; the defaults are in
// force, and once the window is on screen a warning says why.
void TestStartSequence::RefusedSettingsFileIsSaidOnceTheWindowIsShown() {
    TempFolder folder;
    QCOMPARE(
        mkfifo(QFile::encodeName(folder.File(QStringLiteral("Echolotse.ini"))).constData(), 0600),
        0);
    Application program({folder.Path(), nullptr});
    QString said;
    bool shownFirst = false;
    // The box runs its own loop: a timer inside it reads and closes it.
    QTimer closer;
    closer.setInterval(20);
    connect(&closer, &QTimer::timeout, this, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->isVisible()) {
                said = box->text();
                shownFirst = program.MainWindow().isVisible();
                box->accept();
            }
        }
    });
    closer.start();
    program.Form_Load();
    QCOMPARE(program.State().HostName, QString::fromLatin1(kPlaceholderHostName));
    QTRY_VERIFY_WITH_TIMEOUT(!said.isEmpty(), 10000);
    QCOMPARE(said, QStringLiteral("Die Einstellungsdatei Echolotse.ini ist keine gewöhnliche "
                                  "Datei und wird weder gelesen noch geschrieben. Es gelten die "
                                  "Voreinstellungen."));
    QVERIFY(shownFirst);
    program.MainWindow().Unload(kUnloadByProgram);
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_MAIN(TestStartSequence)
#include "test_start_sequence.moc"
