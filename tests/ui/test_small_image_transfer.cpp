// The display's image transfer chosen before QApplication: set for the window's connection only,
// never over a user's own choice, and gone from the environment that started programs inherit.
#include "ui/SmallImageTransfer.h"

#include <QApplication>
#include <QProcess>
#include <QTest>

class TestSmallImageTransfer : public QObject {
    Q_OBJECT
private slots:
    void EnvironmentAroundTheApplication_data();
    void EnvironmentAroundTheApplication();
};

void TestSmallImageTransfer::EnvironmentAroundTheApplication_data() {
    QTest::addColumn<bool>("userSet");
    QTest::addColumn<QByteArray>("userValue");
    QTest::addColumn<QByteArray>("whileMade");  // what the display connection reads
    QTest::addColumn<QByteArray>("afterwards"); // what a started program inherits ("-": unset)
    QTest::newRow("not set by the user")
        << false << QByteArray() << QByteArray("1") << QByteArray("-");
    QTest::newRow("user wants shared memory")
        << true << QByteArray("0") << QByteArray("0") << QByteArray("0");
    QTest::newRow("user set it empty")
        << true << QByteArray("") << QByteArray("") << QByteArray("");
}

void TestSmallImageTransfer::EnvironmentAroundTheApplication() {
    QFETCH(bool, userSet);
    QFETCH(QByteArray, userValue);
    QFETCH(QByteArray, whileMade);
    QFETCH(QByteArray, afterwards);
    if (userSet)
        qputenv("QT_XCB_NO_MITSHM", userValue);
    else
        qunsetenv("QT_XCB_NO_MITSHM");

    SmallImageTransfer transfer;
    QVERIFY(qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"));
    QCOMPARE(qgetenv("QT_XCB_NO_MITSHM"), whileMade);
    transfer.ApplicationMade();

    // A program started now sees what the user started us with.
    QProcess child;
    child.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("printf %s \"${QT_XCB_NO_MITSHM--}\"")});
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.readAllStandardOutput(), afterwards);
    qunsetenv("QT_XCB_NO_MITSHM");
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestSmallImageTransfer)
#include "test_small_image_transfer.moc"
