#include "EchoToken.h"

#include <cerrno>
#include <random>

#include <sys/random.h>

void FillFromKernelRandom(std::span<quint8> bytes) {
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got > 0)
            filled += std::size_t(got);
        else if (got == 0 || errno != EINTR)
            break;
    }
    // getrandom exists on every kernel we run on, but a sandbox may refuse the call: the C++
    // library's random device then reads the kernel's source its own way (/dev/urandom).
    if (filled < bytes.size()) {
        std::random_device device;
        for (; filled < bytes.size(); ++filled)
            bytes[filled] = quint8(device());
    }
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
