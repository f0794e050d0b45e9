// One program per folder: a second start from the same folder reaches the running one and
// ends; other folders run apart; a name left by a crash does not block; a process whose
// main window has unloaded no longer answers.
#include "TempFolder.h"
#include "ui/SingleInstance.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// The second start runs on its own thread, as it would in its own process: the first one
// must keep answering from its event loop meanwhile.
bool SecondStartBecomesPrimary(const QString& folder) {
    bool primary = false;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        SingleInstance second(folder);
        primary = second.BecomePrimary();
    }));
    thread->start();
    while (!thread->wait(10))
        QCoreApplication::processEvents();
    return primary;
}

// A socket file bound and left behind without a listener, as a crashed process leaves it.
bool LeaveStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.size() >= qsizetype(sizeof(address.sun_path))) {
        ::close(fd);
        return false;
    }
    memcpy(address.sun_path, bytes.constData(), bytes.size());
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}
} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void NameDependsOnTheFolderOnly();
    void SecondStartFromTheSameFolderShowsTheFirst();
    void OtherFolderRunsApart();
    void StaleNameFromACrashIsRemoved();
    void ClosedInstanceNoLongerAnswers();
};

void TestSingleInstance::NameDependsOnTheFolderOnly() {
    TempFolder a;
    TempFolder b;
    QCOMPARE(SingleInstance::ServerName(a.Path()), SingleInstance::ServerName(a.dir.path()));
    QCOMPARE(SingleInstance::ServerName(a.Path()),
             SingleInstance::ServerName(a.dir.path() + QStringLiteral("/./")));
    QVERIFY(SingleInstance::ServerName(a.Path()) != SingleInstance::ServerName(b.Path()));
    QVERIFY(SingleInstance::ServerName(a.Path() + QString(300, QLatin1Char('x'))).size() < 64);
}

void TestSingleInstance::SecondStartFromTheSameFolderShowsTheFirst() {
    TempFolder folder;
    SingleInstance first(folder.Path());
    QVERIFY(first.BecomePrimary());
    QVERIFY(first.IsListening());
    QSignalSpy shows(&first, &SingleInstance::ShowRequested);

    QVERIFY(!SecondStartBecomesPrimary(folder.Path()));
    QCOMPARE(shows.count(), 1);
    QVERIFY(first.IsListening());
    QVERIFY(!SecondStartBecomesPrimary(folder.Path()));
    QCOMPARE(shows.count(), 2);
}

void TestSingleInstance::OtherFolderRunsApart() {
    TempFolder folder;
    TempFolder other;
    SingleInstance first(folder.Path());
    QVERIFY(first.BecomePrimary());
    QSignalSpy shows(&first, &SingleInstance::ShowRequested);
    SingleInstance elsewhere(other.Path());
    QVERIFY(elsewhere.BecomePrimary());
    QCOMPARE(shows.count(), 0);
}

void TestSingleInstance::StaleNameFromACrashIsRemoved() {
    TempFolder folder;
    const QString path =
        QDir::tempPath() + QLatin1Char('/') + SingleInstance::ServerName(folder.Path());
    QFile::remove(path);
    QVERIFY(LeaveStaleSocket(path));
    QVERIFY(QFile::exists(path));

    SingleInstance next(folder.Path());
    QVERIFY(next.BecomePrimary());
    QVERIFY(next.IsListening());
    QVERIFY(!SecondStartBecomesPrimary(folder.Path()));
}

void TestSingleInstance::ClosedInstanceNoLongerAnswers() {
    TempFolder folder;
    SingleInstance first(folder.Path());
    QVERIFY(first.BecomePrimary());
    QSignalSpy shows(&first, &SingleInstance::ShowRequested);
    first.Close(); // the main window has unloaded; an info dialog may still be open
    QVERIFY(!first.IsListening());

    SingleInstance next(folder.Path());
    QVERIFY(next.BecomePrimary());
    QCOMPARE(shows.count(), 0);
}

QTEST_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
