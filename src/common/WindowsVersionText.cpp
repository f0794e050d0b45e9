/*
 * Gives the system version as "major.minor.build": the kernel release from uname is parsed into
 * numbers, packed into one 32-bit value and split again for the text, so every field ends up in
 * its packed width.
 */
#include "WindowsVersionText.h"

#include <algorithm>

#include <sys/utsname.h>

namespace {

constexpr std::uint32_t kPlatformPacked = 1;
constexpr std::uint32_t kPlatformSeparate = 2;

} // namespace

QString WindowsVersionText(const SystemVersion& version) {
    std::uint32_t packed = version.build;
    // Example: Linux 6.1.0 packs to 0x06010000 and prints "6.1.0"; a major above 255 or a build
    // above 65535 keeps only its low bits.
    if (version.platformId != kPlatformPacked)
        packed = ((version.major & 0xFFu) << 24) | ((version.minor & 0xFFu) << 16) |
                 (version.build & 0xFFFFu);
    return QStringLiteral("%1.%2.%3")
        .arg(packed >> 24)
        .arg((packed >> 16) & 0xFFu)
        .arg(packed & 0xFFFFu);
}

SystemVersion ParseKernelRelease(const QByteArray& release) {
    std::uint32_t parts[3] = {0, 0, 0};
    qsizetype pos = 0;
    for (int part = 0; part < 3; ++part) {
        if (part > 0) {
            if (pos >= release.size() || release[pos] != '.')
                break;
            ++pos;
        }
        const qsizetype start = pos;
        std::uint64_t value = 0;
        while (pos < release.size() && release[pos] >= '0' && release[pos] <= '9') {
            // Saturate: an absurd number must not wrap into a plausible one.
            value = std::min<std::uint64_t>(value * 10 + std::uint64_t(release[pos] - '0'),
                                            0xFFFFFFFFu);
            ++pos;
        }
        // A part without digits ends the parse: "5.15" gives 5, 15, 0, and "6.1.0-18" stops at the
        // dash.
        if (pos == start)
            break;
        parts[part] = static_cast<std::uint32_t>(value);
    }
    return SystemVersion{kPlatformSeparate, parts[0], parts[1], parts[2]};
}

QString WindowsVersionText() {
    utsname names{};
    if (uname(&names) != 0)
        return WindowsVersionText(SystemVersion{});
    return WindowsVersionText(ParseKernelRelease(QByteArray(names.release)));
}
