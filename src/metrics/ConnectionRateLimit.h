// How many new connections one client address may open: a bucket per address that holds at
// most kBurst connections and fills again at kPerSecond, so that one client's connect/close
// flood costs it its own connections, not everyone's (BoundedTcpServer decides what an
// address over its share gets). IPv6 clients count by their /64 (one
// machine has a whole /64). At most kMaxAddresses are remembered; a full table forgets the
// addresses that are idle longest. Pure bookkeeping with the time handed in; one thread.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>

class ConnectionRateLimit {
public:
    static constexpr int kPerSecond = 20;
    static constexpr int kBurst = 40;
    static constexpr int kMaxAddresses = 4096;

    // True when a new connection from address at nowMs (a monotonic clock) may be served.
    bool Admit(const QHostAddress& address, qint64 nowMs) { return Admit(KeyOf(address), nowMs); }
    // The same for an address's key (KeyOf).
    bool Admit(const QByteArray& key, qint64 nowMs);
    int RememberedAddresses() const { return int(buckets_.size()); }

    // The key an address is counted under: the IPv4 address, or the /64 of an IPv6 address.
    static QByteArray KeyOf(const QHostAddress& address);

private:
    struct Bucket {
        double tokens = kBurst;
        qint64 lastMs = 0;
    };
    void ForgetIdlest();

    QHash<QByteArray, Bucket> buckets_;
};
