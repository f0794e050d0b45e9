#include "KernelStamps.h"

#include <cstring>
#include <ctime>

#include <netinet/in.h>

#include <linux/errqueue.h>
#include <linux/net_tstamp.h>

namespace {

// Calls visit(header, data, length) for each control message within the buffer.
template <typename Visit> void ForEachControl(const msghdr& message, Visit visit) {
    if (message.msg_control == nullptr)
        return;
    const auto* begin = static_cast<const unsigned char*>(message.msg_control);
    const std::size_t total = message.msg_controllen;
    const std::size_t dataOffset = CMSG_LEN(0);
    std::size_t at = 0;
    while (total - at >= sizeof(cmsghdr)) {
        cmsghdr header{};
        std::memcpy(&header, begin + at, sizeof header);
        if (header.cmsg_len < dataOffset || header.cmsg_len > total - at)
            return;
        visit(header, begin + at + dataOffset, header.cmsg_len - dataOffset);
        const std::size_t step = CMSG_ALIGN(header.cmsg_len);
        if (step == 0 || step > total - at)
            return;
        at += step;
    }
}

// The software stamp of an SCM_TIMESTAMPING message, if the message has a non-zero one.
std::optional<qint64> SoftwareStamp(const msghdr& message) {
    std::optional<qint64> stamp;
    ForEachControl(
        message, [&](const cmsghdr& header, const unsigned char* data, std::size_t length) {
            if (header.cmsg_level != SOL_SOCKET || header.cmsg_type != SCM_TIMESTAMPING ||
                length < sizeof(scm_timestamping))
                return;
            scm_timestamping stamps{};
            std::memcpy(&stamps, data, sizeof stamps);
            const timespec& software = stamps.ts[0];
            if (software.tv_sec != 0 || software.tv_nsec != 0)
                stamp = qint64(software.tv_sec) * 1000000000 + software.tv_nsec;
        });
    return stamp;
}

// The kernel stamps incoming packets only while some socket asks for receipt stamps, and it
// switches that on and off a moment after the first such socket opens or the last one closes.
// A fresh echo socket each time would race that switch and now and then find its reply without
// a stamp: one socket that asks for them and stays open for the program's life keeps it on.
void KeepReceiptStampsOn() {
    static const int keeper = [] {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int flags = SOF_TIMESTAMPING_SOFTWARE | SOF_TIMESTAMPING_RX_SOFTWARE;
        if (fd >= 0)
            (void)::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPING, &flags, sizeof flags);
        return fd;
    }();
    (void)keeper;
}

} // namespace

bool EnableKernelStamps(int fd) {
    KeepReceiptStampsOn();
    // Software stamps only (every device has them), the send stamp before the device's queue,
    // and no copy of the packet on the error queue with it.
    const int flags = SOF_TIMESTAMPING_SOFTWARE | SOF_TIMESTAMPING_RX_SOFTWARE |
                      SOF_TIMESTAMPING_TX_SCHED | SOF_TIMESTAMPING_OPT_TSONLY;
    return ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPING, &flags, sizeof flags) == 0;
}

std::optional<qint64> ReceiptStamp(const msghdr& message) {
    return SoftwareStamp(message);
}

std::optional<qint64> SendStamp(const msghdr& message) {
    bool sendStampMessage = false;
    ForEachControl(
        message, [&](const cmsghdr& header, const unsigned char* data, std::size_t length) {
            const bool error = (header.cmsg_level == SOL_IP && header.cmsg_type == IP_RECVERR) ||
                               (header.cmsg_level == SOL_IPV6 && header.cmsg_type == IPV6_RECVERR);
            if (!error || length < sizeof(sock_extended_err))
                return;
            sock_extended_err info{};
            std::memcpy(&info, data, sizeof info);
            if (info.ee_origin == SO_EE_ORIGIN_TIMESTAMPING && info.ee_info == SCM_TSTAMP_SCHED)
                sendStampMessage = true;
        });
    if (!sendStampMessage)
        return std::nullopt;
    return SoftwareStamp(message);
}

qint64 ChooseRoundTripNs(std::optional<qint64> sentStamp, std::optional<qint64> receivedStamp,
                         qint64 clockNs, bool& fromStamps) {
    fromStamps = false;
    if (!sentStamp || !receivedStamp)
        return clockNs;
    const qint64 stampsNs = *receivedStamp - *sentStamp;
    // Both stamps lie between our own two clock readings; a difference outside [0, clockNs]
    // means the stamp clock was set in between.
    if (stampsNs < 0 || stampsNs > clockNs)
        return clockNs;
    fromStamps = true;
    return stampsNs;
}
