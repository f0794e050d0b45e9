// The status-bar texts of echo status codes.
#include "probe/EchoStatusText.h"

#include <QtTest>
#include <limits>

// Table-driven test of EchoStatusText: each row pairs a status code with the exact status-bar text
// expected for it, including codes that have no entry of their own.
class TestEchoStatusText : public QObject {
    Q_OBJECT
private slots:
    void Text_data();
    void Text();
};

// Each expected string is built from the table as the decimal status, three spaces, then the
// message in brackets with one space inside each bracket. For example, 0 gives "0   [ ip success
// ]". Codes beside the known range (11000, 11024, 11051), 1, -2 and both qint32 extremes all
// expect the same unknown-message text.
void TestEchoStatusText::Text_data() {
    QTest::addColumn<qint32>("status");
    QTest::addColumn<QString>("expected");
    const QList<QPair<qint32, const char*>> table = {
        {-1, "inet_addr: bad IP format"},
        {0, "ip success"},
        {500, "ping timeout"},
        {11001, "ip buf too_small"},
        {11002, "ip dest net unreachable"},
        {11003, "ip dest host unreachable"},
        {11004, "ip dest prot unreachable"},
        {11005, "ip dest port unreachable"},
        {11006, "ip no resources"},
        {11007, "ip bad option"},
        {11008, "ip hw_error"},
        {11009, "ip packet too_big"},
        {11010, "ip req timed out"},
        {11011, "ip bad req"},
        {11012, "ip bad route"},
        {11013, "ip ttl expired transit"},
        {11014, "ip ttl expired reassem"},
        {11015, "ip param_problem"},
        {11016, "ip source quench"},
        {11017, "ip option too_big"},
        {11018, "ip bad destination"},
        {11019, "ip addr deleted"},
        {11020, "ip spec mtu change"},
        {11021, "ip mtu_change"},
        {11022, "ip unload"},
        {11023, "ip addr added"},
        {11050, "ip general failure"},
        {11255, "ip pending"},
        // Not in the table.
        {11024, "unknown  msg returned"},
        {11000, "unknown  msg returned"},
        {11051, "unknown  msg returned"},
        {1, "unknown  msg returned"},
        {-2, "unknown  msg returned"},
        {std::numeric_limits<qint32>::min(), "unknown  msg returned"},
        {std::numeric_limits<qint32>::max(), "unknown  msg returned"},
    };
    // Rows built here are named by the status number. The three spelt-out rows below use their own
    // names, so codes 11010, -1 and the minimum each appear twice under different names.
    for (const auto& [status, text] : table) {
        QTest::addRow("%d", status) << status << QString::number(status) + "   [ " + text + " ]";
    }
    // The spacing spelt out once.
    QTest::newRow("time-out spelt out") << 11010 << QStringLiteral("11010   [ ip req timed out ]");
    QTest::newRow("bad address spelt out")
        << -1 << QStringLiteral("-1   [ inet_addr: bad IP format ]");
    // The most negative qint32 checks that its minus sign and all ten digits come through
    // unchanged.
    QTest::newRow("lowest spelt out") << std::numeric_limits<qint32>::min()
                                      << QStringLiteral("-2147483648   [ unknown  msg returned ]");
}

void TestEchoStatusText::Text() {
    QFETCH(qint32, status);
    QFETCH(QString, expected);
    // The test compares the whole string, so a change to the spacing or bracket layout fails every
    // row.
    QCOMPARE(EchoStatusText(status), expected);
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_APPLESS_MAIN(TestEchoStatusText)
#include "test_echo_status_text.moc"
