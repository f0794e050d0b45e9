/*
 * Keeps a token bucket per client key: KeyOf turns an address into its key, Admit refills that
 * key's bucket for the time passed and spends one token per admitted connection, and ForgetIdlest
 * shrinks the table before a new key would push it past kMaxAddresses.
 */
#include "ConnectionRateLimit.h"

#include <algorithm>
#include <vector>

QByteArray ConnectionRateLimit::KeyOf(const QHostAddress& address) {
    bool isIpv4 = false;
    const quint32 v4 = address.toIPv4Address(&isIpv4); // also a v4-mapped IPv6 address
    if (isIpv4)
        return QByteArray::number(v4);
    const Q_IPV6ADDR v6 = address.toIPv6Address();
    return QByteArray(reinterpret_cast<const char*>(v6.c), 8); // the /64
}

bool ConnectionRateLimit::Admit(const QByteArray& key, qint64 nowMs) {
    auto it = buckets_.find(key);
    if (it == buckets_.end()) {
        if (buckets_.size() >= kMaxAddresses)
            ForgetIdlest();
        // A new key starts full, so it may open kBurst (40) connections at once before the refill
        // rate limits it.
        it = buckets_.insert(key, Bucket{double(kBurst), nowMs});
    }
    Bucket& bucket = *it;
    // A time earlier than the bucket's last one adds nothing rather than taking tokens away.
    const qint64 elapsedMs = std::max<qint64>(0, nowMs - bucket.lastMs);
    // For example, 3 tokens and 100 ms later: 3 + 100 * 20 / 1000 = 5, never above kBurst.
    bucket.tokens = std::min<double>(kBurst, bucket.tokens + elapsedMs * kPerSecond / 1000.0);
    bucket.lastMs = nowMs;
    if (bucket.tokens < 1.0)
        return false;
    bucket.tokens -= 1.0;
    return true;
}

void ConnectionRateLimit::ForgetIdlest() {
    // Half of the table goes, the longest idle first: rare, and the cost is shared by many.
    std::vector<qint64> times;
    times.reserve(size_t(buckets_.size()));
    for (const Bucket& bucket : std::as_const(buckets_))
        times.push_back(bucket.lastMs);
    auto middle = times.begin() + std::ptrdiff_t(times.size() / 2);
    std::nth_element(times.begin(), middle, times.end());
    // Every bucket at or before the median time goes, so at least half do: of times 1, 2, 3, 4 the
    // cut is 3 and three go.
    const qint64 cut = *middle;
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        if (it->lastMs <= cut)
            it = buckets_.erase(it);
        else
            ++it;
    }
}
