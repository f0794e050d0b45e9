// The running system's version as "major.minor.build" for the support mail's subject. On
// Linux it is the kernel's release from uname (6.1.0 for "6.1.0-18-amd64"); 0.0.0 when the
// query fails.
#pragma once

#include <QString>

#include <cstdint>

QString WindowsVersionText();

// The fields the version query delivers. platformId 1 means that build already holds the
// whole version packed (major in the top byte, minor in the next, build in the low 16 bits).
struct SystemVersion {
    std::uint32_t platformId = 0;
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t build = 0;
};

// Packs the version into 32 bits (8 bits major, 8 bits minor, 16 bits build) and writes the
// three parts in decimal.
QString WindowsVersionText(const SystemVersion& version);

// Reads the leading "major.minor.patch" numbers of a kernel release text; missing parts are
// 0, and a text that does not start with a number gives all zeros.
SystemVersion ParseKernelRelease(const QByteArray& release);
