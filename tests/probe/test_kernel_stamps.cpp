// The kernel stamps of an echo: which error-queue message is our send stamp, where a packet's
// receipt stamp is, and when their difference is believed over our own clock.
#include "probe/KernelStamps.h"

#include <QtTest>

#include <cstring>
#include <optional>

#include <linux/errqueue.h>
#include <netinet/in.h>

// Lets the data columns of RoundTripChoice hold std::optional<qint64>, since QTest can only store
// registered metatypes.
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// A message as recvmsg fills it: an extended error of the given origin and info (type 0: none),
// optionally a timestamping message with the software stamp.
struct Message {
    // Zeroed and aligned as a cmsghdr so that the first control message starts on the boundary the
    // CMSG macros assume when the code under test walks the buffer.
    alignas(cmsghdr) unsigned char control[256]{};
    msghdr header{};

    // Builds at most two control messages back to back: the extended error first, then the stamp.
    // msg_controllen covers exactly what was written, so a reader that stops at the length sees
    // nothing beyond them.
    Message(int errorLevel, int errorType, quint8 origin, quint32 info, std::optional<qint64> stamp,
            int stampLevel = SOL_SOCKET) {
        header.msg_control = control;
        std::size_t used = 0;
        if (errorType != 0) { // SOL_IP is 0: the type tells whether there is one
            sock_extended_err error{};
            error.ee_errno = ENOMSG;
            error.ee_origin = origin;
            error.ee_info = info;
            used += Add(used, errorLevel, errorType, &error, sizeof error);
        }
        if (stamp) {
            scm_timestamping stamps{};
            // Splits nanoseconds into seconds and remainder, e.g. kStamp gives tv_sec 1765600000
            // and tv_nsec 123456789. Only ts[0], the software slot, is filled.
            stamps.ts[0].tv_sec = time_t(*stamp / 1000000000);
            stamps.ts[0].tv_nsec = long(*stamp % 1000000000);
            used += Add(used, stampLevel, SCM_TIMESTAMPING, &stamps, sizeof stamps);
        }
        header.msg_controllen = used;
    }

private:
    // Writes the header and then the payload at CMSG_LEN(0), the aligned header size. It returns
    // CMSG_SPACE, the padded size, so that the next message begins aligned.
    std::size_t Add(std::size_t at, int level, int type, const void* data, std::size_t length) {
        cmsghdr head{};
        head.cmsg_level = level;
        head.cmsg_type = type;
        head.cmsg_len = CMSG_LEN(length);
        std::memcpy(control + at, &head, sizeof head);
        std::memcpy(control + at + CMSG_LEN(0), data, length);
        return CMSG_SPACE(length);
    }
};

constexpr qint64 kStamp = 1765600000123456789; // a realtime stamp in ns

} // namespace

class TestKernelStamps : public QObject {
    Q_OBJECT
private slots:
    void SendStampIsOnlyOurs_data();
    void SendStampIsOnlyOurs();
    void ReceiptStamp();
    void RoundTripChoice_data();
    void RoundTripChoice();
};

void TestKernelStamps::SendStampIsOnlyOurs_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("origin");
    QTest::addColumn<int>("info");
    QTest::addColumn<bool>("withStamp");
    QTest::addColumn<bool>("expected");
    // Only origin 4 with info 1 and a stamp present counts as our send stamp; each later row
    // changes one of these and expects nothing.
    QTest::newRow("IPv4 stamp before the queue") << SOL_IP << IP_RECVERR << 4 << 1 << true << true;
    QTest::newRow("IPv6 stamp before the queue")
        << SOL_IPV6 << IPV6_RECVERR << 4 << 1 << true << true;
    QTest::newRow("stamp of another kind (sent)")
        << SOL_IP << IP_RECVERR << 4 << 0 << true << false;
    QTest::newRow("ICMP error, not a stamp") << SOL_IP << IP_RECVERR << 2 << 1 << true << false;
    QTest::newRow("local error") << SOL_IP << IP_RECVERR << 1 << 1 << true << false;
    QTest::newRow("stamp message without its stamp")
        << SOL_IP << IP_RECVERR << 4 << 1 << false << false;
    // Type 0 makes the constructor skip the error, leaving a lone stamp message that is not
    // accepted as a send stamp.
    QTest::newRow("no extended error at all") << 0 << 0 << 0 << 0 << true << false;
}

void TestKernelStamps::SendStampIsOnlyOurs() {
    QFETCH(int, level);
    QFETCH(int, type);
    QFETCH(int, origin);
    QFETCH(int, info);
    QFETCH(bool, withStamp);
    QFETCH(bool, expected);
    const Message message(level, type, quint8(origin), quint32(info),
                          withStamp ? std::optional<qint64>(kStamp) : std::nullopt);
    const std::optional<qint64> stamp = SendStamp(message.header);
    QCOMPARE(stamp.has_value(), expected);
    if (expected)
        QCOMPARE(*stamp, kStamp);
}

void TestKernelStamps::ReceiptStamp() {
    // value_or(-1) turns a missing stamp into a failed comparison instead of dereferencing an
    // empty optional.
    QCOMPARE(::ReceiptStamp(Message(0, 0, 0, 0, kStamp).header).value_or(-1), kStamp);
    QVERIFY(!::ReceiptStamp(Message(0, 0, 0, 0, std::nullopt).header));
    // A zero stamp is no stamp (the kernel leaves it zero when it took none).
    QVERIFY(!::ReceiptStamp(Message(0, 0, 0, 0, 0).header));
    // A message of another level is not a stamp.
    QVERIFY(!::ReceiptStamp(Message(0, 0, 0, 0, kStamp, SOL_IP).header));
    // A cut control buffer is read no further than it goes.
    Message cut(0, 0, 0, 0, kStamp);
    // The stamp message declares CMSG_LEN of the whole scm_timestamping, but only CMSG_LEN(8)
    // bytes are admitted. A reader bounded by msg_controllen must reject it rather than read past
    // the cut.
    cut.header.msg_controllen = CMSG_LEN(8);
    QVERIFY(!::ReceiptStamp(cut.header));
}

void TestKernelStamps::RoundTripChoice_data() {
    QTest::addColumn<std::optional<qint64>>("sent");
    QTest::addColumn<std::optional<qint64>>("received");
    QTest::addColumn<qint64>("clockNs");
    QTest::addColumn<qint64>("expectedNs");
    QTest::addColumn<bool>("fromStamps");
    const std::optional<qint64> none;
    // Both stamps differ by 48000 ns while our clock measured 3100000 ns, and the stamp difference
    // is taken.
    QTest::newRow("both stamps") << std::optional<qint64>(kStamp)
                                 << std::optional<qint64>(kStamp + 48000) << qint64(3100000)
                                 << qint64(48000) << true;
    // A stamp difference equal to the clock reading is still reported as coming from the stamps.
    QTest::newRow("stamps equal to the clock")
        << std::optional<qint64>(kStamp) << std::optional<qint64>(kStamp + 20000000)
        << qint64(20000000) << qint64(20000000) << true;
    QTest::newRow("no send stamp")
        << none << std::optional<qint64>(kStamp) << qint64(70000) << qint64(70000) << false;
    QTest::newRow("no receipt stamp")
        << std::optional<qint64>(kStamp) << none << qint64(70000) << qint64(70000) << false;
    // A receipt stamp an hour before the send stamp is not believed, and the clock's 90000 ns is
    // used instead.
    QTest::newRow("clock set back in between")
        << std::optional<qint64>(kStamp) << std::optional<qint64>(kStamp - 3600000000000)
        << qint64(90000) << qint64(90000) << false;
    // An hour forward is rejected just the same, so a jump in either direction falls back to our
    // own clock.
    QTest::newRow("clock set forward in between")
        << std::optional<qint64>(kStamp) << std::optional<qint64>(kStamp + 3600000000000)
        << qint64(90000) << qint64(90000) << false;
}

void TestKernelStamps::RoundTripChoice() {
    QFETCH(std::optional<qint64>, sent);
    QFETCH(std::optional<qint64>, received);
    QFETCH(qint64, clockNs);
    QFETCH(qint64, expectedNs);
    QFETCH(bool, fromStamps);
    // Starts as the opposite of the expected flag, so the comparison below only passes if
    // ChooseRoundTripNs sets it in every case.
    bool used = !fromStamps;
    QCOMPARE(ChooseRoundTripNs(sent, received, clockNs, used), expectedNs);
    QCOMPARE(used, fromStamps);
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_APPLESS_MAIN(TestKernelStamps)
#include "test_kernel_stamps.moc"
