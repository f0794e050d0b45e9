// The unpredictable parts of an echo request, drawn from the kernel's random source
// (getrandom): a token that leads the request's data and must come back with the answer, and
// the sequence number. Another local user who can read our identifier (it is listed for
// everyone) or even take it over still cannot make up an answer that carries them.
// LinuxIcmpEcho and the path tracer draw them for every request; any thread may call these.
#pragma once

#include <QtGlobal>
#include <array>
#include <span>

constexpr std::size_t kEchoTokenBytes = 16;
using EchoToken = std::array<quint8, kEchoTokenBytes>;

// Fills the bytes from the kernel's random source (blocks only before the kernel has
// gathered its first entropy at boot).
void FillFromKernelRandom(std::span<quint8> bytes);

EchoToken NewEchoToken();
// A random 16-bit field of the echo header: a request's sequence, a raw socket's identifier.
quint16 RandomEchoField();
