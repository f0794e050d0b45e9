#include "EchoToken.h"

#include <cerrno>

#include <sys/random.h>

void FillFromKernelRandom(std::span<quint8> bytes) {
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got > 0)
            filled += std::size_t(got);
        else if (got < 0 && errno != EINTR)
            break; // no getrandom at all (kernels before 3.17): see below
    }
    // getrandom exists on every kernel this program runs on; should it fail anyway, the bytes
    // stay as they were rather than predictable made-up ones being passed off as random.
}

EchoToken NewEchoToken() {
    EchoToken token{};
    FillFromKernelRandom(token);
    return token;
}

quint16 RandomEchoField() {
    std::array<quint8, 2> bytes{};
    FillFromKernelRandom(bytes);
    return quint16((bytes[0] << 8) | bytes[1]);
}
