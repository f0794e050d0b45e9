// The tracer's requests as the wire names them: a random sequence and token for each
// request, which HopRounds knows by its round and hop (HopSequence). Nobody who sees our
// identifier (it is listed for every local user) can guess which sequence a round's request
// to a hop carries, nor make up an answer that echoes its token. The tracer's thread issues a
// key for every request it sends and resolves every answer it reads; tests feed made-up ones.
// Not thread-safe: one thread at a time.
#pragma once

#include "probe/EchoToken.h"
#include "probe/IcmpPacket.h"

#include <QtGlobal>
#include <optional>
#include <vector>

class HopRequestKeys {
public:
    struct Issued {
        quint16 sequence = 0; // on the wire
        EchoToken token{};    // leads the request's data
    };

    // A fresh sequence (none of those still kept) and token for the request that HopRounds
    // names roundSequence, sent at nowNs.
    Issued Issue(quint16 roundSequence, qint64 nowNs);

    // HopRounds' name of the request the answer is about: its wire sequence is one issued and
    // it carries that request's token (as far as an error's quote holds it, CarriesToken);
    // nothing for any other answer.
    std::optional<quint16> Resolve(const EchoAnswer& answer) const;

    // Drops the keys of requests sent before sentBeforeNs: their answers come too late to count.
    void Forget(qint64 sentBeforeNs);
    void Clear() { keys_.clear(); }
    std::size_t Size() const { return keys_.size(); }

private:
    struct Key {
        Issued issued;
        quint16 roundSequence = 0;
        qint64 sentNs = 0;
    };
    std::vector<Key> keys_;
};
