/*
 * Keeps one key per request sent, pairing a random wire sequence and token with the round sequence
 * it stands for. Resolve matches an answer by sequence, then token, and Forget drops keys by send
 * time.
 */
#include "HopRequestKeys.h"

#include <algorithm>

HopRequestKeys::Issued HopRequestKeys::Issue(quint16 roundSequence, qint64 nowNs) {
    Issued issued;
    const auto inUse = [this](quint16 sequence) {
        return std::any_of(keys_.begin(), keys_.end(),
                           [sequence](const Key& key) { return key.issued.sequence == sequence; });
    };
    // Redraws until no kept key uses the sequence, so the first match Resolve finds by sequence is
    // the only one.
    do
        issued.sequence = RandomEchoField();
    while (inUse(issued.sequence));
    issued.token = NewEchoToken();
    keys_.push_back({issued, roundSequence, nowNs});
    return issued;
}

std::optional<quint16> HopRequestKeys::Resolve(const EchoAnswer& answer) const {
    for (const Key& key : keys_) {
        if (key.issued.sequence == answer.sequence)
            return CarriesToken(answer, key.issued.token) ? std::optional(key.roundSequence)
                                                          : std::nullopt;
    }
    return std::nullopt;
}

void HopRequestKeys::Forget(qint64 sentBeforeNs) {
    std::erase_if(keys_, [sentBeforeNs](const Key& key) { return key.sentNs < sentBeforeNs; });
}
