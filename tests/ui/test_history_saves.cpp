// The history window's save buttons through their dialogs ("Bild speichern…" twice, "Zahlen
// speichern…", "Bericht…"): a name of the program's own files (in another case, through ../)
// or a link (to the user's dot file, to today's log) is refused with a German message and
// nothing changes; a name that may be written is written, and the window says where and opens
// it on "Öffnen".
#include "FakeClock.h"
#include "FileBytes.h"
#include "TempFolder.h"
#include "history/HistoryStore.h"
#include "quality/LogDays.h"
#include "system/DocumentOpener.h"
#include "ui/HistoryQualityPanel.h"
#include "ui/HistoryWindow.h"

#include <QApplication>
#include <QDirIterator>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

namespace {

const QDate kToday(2001, 3, 10);
const QString kHost = QStringLiteral("router");
const QString kLog = QStringLiteral("ROUTER@2001.03.10-PINGPROTOKOLL.CSV");

class RecordingOpener final : public DocumentOpener {
public:
    void OpenDocument(const QString& target) override { opened << target; }
    QStringList opened;
};

// The log folder with today's log, the settings file and the lock; a folder of the user's with
// a dot file, where the dialogs are pointed.
struct Folders {
    TempFolder logs;
    TempFolder user;
    Folders() {
        QVERIFY(WriteLogDay(logs.Path(), kHost, kToday, LogDayBytes("0+100/60/r")));
        WriteBytes(logs.File("Echolotse.ini"), "[Options]\r\nServer=router\r\n");
        WriteBytes(logs.File(".Echolotse.lock"), "pid 1\n");
        WriteBytes(user.File(".bashrc"), "alias ll='ls -l'\n");
        QVERIFY(QDir(user.Path()).mkdir("sub"));
    }
    QString Expand(QString pattern) const {
        return pattern.replace("%L/", logs.Path()).replace("%U/", user.Path());
    }
    QStringList All() const { return FolderSnapshot(logs.Path()) + FolderSnapshot(user.Path()); }
};

QPushButton* Button(const QWidget& window, const QString& name) {
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->accessibleName() == name || button->text() == name)
            return button;
    return nullptr;
}

// Clicks the button and answers its save dialog with path (and "replace?" with yes); then
// waits for the box that says how it went, and returns it.
QMessageBox* SaveThrough(HistoryWindow& window, const QString& buttonName, const QString& path) {
    QTimer answer;
    answer.setInterval(50);
    bool typed = false;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && !typed) {
            // Typed into the name field, as a user would; "Speichern" pressed once this slot
            // has returned, so that this timer can answer the dialog's question.
            auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!field)
                return;
            field->setText(path);
            typed = true;
            QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog*>(dialog)->accept(); });
        } else if (auto* question = qobject_cast<QMessageBox*>(modal);
                   question && qobject_cast<QFileDialog*>(question->parentWidget())) {
            if (QAbstractButton* yes = question->button(QMessageBox::Yes))
                yes->click();
        }
    });
    answer.start();
    QPushButton* button = Button(window, buttonName);
    if (!button)
        return nullptr;
    button->click();
    QMessageBox* box = nullptr;
    QTest::qWaitFor(
        [&] {
            // Not the save dialog's own question ("replace?"): the window's answer.
            for (QMessageBox* candidate : window.findChildren<QMessageBox*>())
                if (!qobject_cast<QFileDialog*>(candidate->parentWidget()) &&
                    candidate->isVisible())
                    box = candidate;
            return box != nullptr;
        },
        20000);
    return box;
}

struct Window {
    explicit Window(Folders& f) : store(f.logs.Path()), window(store, f.logs.Path(), kHost, clock) {
        window.SetDocumentOpener(opener);
        window.show();
    }
    bool WaitLoaded() {
        QSignalSpy heatmap(&window, &HistoryWindow::HeatmapLoaded);
        QSignalSpy quality(&window.Quality(), &HistoryQualityPanel::RangeLoaded);
        return (heatmap.size() > 0 || heatmap.wait(10000)) &&
               (!window.Quality().IsLoading() || quality.wait(10000));
    }
    FakeClock clock = [] {
        FakeClock c;
        c.now = QDateTime(kToday, QTime(20, 0));
        return c;
    }();
    HistoryStore store;
    RecordingOpener opener;
    HistoryWindow window;
};

const QStringList kButtons{QStringLiteral("Tagesdiagramm als Bild speichern"),
                           QStringLiteral("Übersicht als Bild speichern"),
                           QStringLiteral("Zahlen speichern…"),
                           QStringLiteral("Bericht als PDF schreiben")};

} // namespace

class TestHistorySaves : public QObject {
    Q_OBJECT
private slots:
    void RefusedNames_data();
    void RefusedNames();
    void SavedAndOpened_data();
    void SavedAndOpened();
};

void TestHistorySaves::RefusedNames_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("linkTo");
    QTest::addColumn<QString>("message");
    for (const QString& button : kButtons) {
        const QByteArray name = button.toUtf8();
        QTest::addRow("%s: the settings file", name.constData())
            << button << "%L/Echolotse.ini"
            << ""
            << "„Echolotse.ini“ ist eine Datei des Programms";
        QTest::addRow("%s: today's log in lower case", name.constData())
            << button << "%L/router@2001.03.10-pingprotokoll.csv"
            << ""
            << "„router@2001.03.10-pingprotokoll.csv“ ist eine Datei des Programms";
        QTest::addRow("%s: the lock", name.constData())
            << button << "%L/.Echolotse.lock"
            << ""
            << "„.Echolotse.lock“ ist eine Datei des Programms";
        QTest::addRow("%s: a link to today's log", name.constData())
            << button << "%U/bild.png"
            << "%L/" + kLog << "„bild.png“ ist eine Datei des Programms";
        QTest::addRow("%s: a link to a dot file", name.constData())
            << button << "%U/bild.png"
            << "%U/.bashrc"
            << "„bild.png“ ist eine symbolische Verknüpfung";
    }
}

void TestHistorySaves::RefusedNames() {
    QFETCH(QString, button);
    QFETCH(QString, target);
    QFETCH(QString, linkTo);
    QFETCH(QString, message);
    Folders folders;
    const QString path = folders.Expand(target);
    if (!linkTo.isEmpty())
        QCOMPARE(symlink(QFile::encodeName(folders.Expand(linkTo)).constData(),
                         QFile::encodeName(path).constData()),
                 0);
    Window w(folders);
    QVERIFY(w.WaitLoaded());
    const QStringList before = folders.All();
    QMessageBox* box = SaveThrough(w.window, button, path);
    QVERIFY(box);
    QVERIFY2(box->text().contains(message), qPrintable(box->text()));
    QCOMPARE(box->icon(), QMessageBox::Warning);
    box->close();
    QCOMPARE(folders.All(), before);
    QCOMPARE(w.opener.opened, QStringList());
}

void TestHistorySaves::SavedAndOpened_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("starts");
    QTest::newRow("day picture") << kButtons[0] << "tag.png" << QByteArray("\x89PNG");
    QTest::newRow("heatmap picture") << kButtons[1] << "übersicht.png" << QByteArray("\x89PNG");
    QTest::newRow("figures") << kButtons[2] << "zahlen.csv" << QByteArray("Datum,");
    QTest::newRow("report") << kButtons[3] << "bericht.pdf" << QByteArray("%PDF");
}

void TestHistorySaves::SavedAndOpened() {
    QFETCH(QString, button);
    QFETCH(QString, name);
    QFETCH(QByteArray, starts);
    Folders folders;
    // An older file at the name is replaced (the dialog asks first).
    WriteBytes(folders.user.File("sub/" + name), "older");
    Window w(folders);
    QVERIFY(w.WaitLoaded());
    const QString path = folders.user.File("sub/" + name);
    QMessageBox* box = SaveThrough(w.window, button, path);
    QVERIFY(box);
    QCOMPARE(box->icon(), QMessageBox::Information);
    QCOMPARE(box->text(), QStringLiteral("Gespeichert in:\n") + path);
    const QByteArray written = ReadBytes(path);
    QVERIFY2(written.startsWith(starts), written.left(16).constData());
    QCOMPARE(QDir(folders.user.File("sub"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{name});
    QPushButton* open = nullptr;
    for (QAbstractButton* candidate : box->buttons())
        if (candidate->text() == QStringLiteral("Öffnen"))
            open = qobject_cast<QPushButton*>(candidate);
    QVERIFY(open);
    open->click();
    QCOMPARE(w.opener.opened, QStringList{path});
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_MAIN(TestHistorySaves)
#include "test_history_saves.moc"
