#include "GenericWinsockModule.h"

#include <limits>

GenericWinsockModule::GenericWinsockModule(NameLookup& lookup, IcmpEcho& echo)
    : lookup_(lookup), echo_(echo) {}

bool GenericWinsockModule::StartWinsock() {
    return true;
}

void GenericWinsockModule::StopWinsock() {}

QString GenericWinsockModule::ResolveHost(const QString& host) {
    const QList<quint32> addresses = lookup_.LookupIpv4(host.toUtf8());
    if (addresses.isEmpty())
        return {};
    return FormatDottedQuad(addresses.first());
}

qint32 GenericWinsockModule::SendEcho(const QString& address, const QString& payload,
                                      EchoReply& reply) {
    const std::optional<quint32> destination = ParseDottedQuad(address);
    // 255.255.255.255 equals the failure marker of the classic address conversion.
    if (!destination || *destination == 0xFFFFFFFFu)
        return kStatusBadAddress;
    const QByteArray bytes = payload.toUtf8();
    qint32 status = kStatusBufferTooSmall;
    qint64 roundTripUs = 0;
    if (bytes.size() <= kMaxPayloadBytes) {
        const EchoResult result = echo_.Echo(*destination, bytes, kEchoTimeoutMs);
        status = result.status;
        roundTripUs = result.status == kStatusSuccess ? result.roundTripUs : 0;
    }
    const qint64 roundTripMs = std::max<qint64>(roundTripUs, 0) / 1000;
    reply.Status = quint32(status);
    reply.RoundTripTime =
        quint32(std::min<qint64>(roundTripMs, std::numeric_limits<quint32>::max()));
    return status;
}
