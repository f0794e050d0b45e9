// IPv4 addresses as dotted text ("192.0.2.7"), both ways. Used by the probe for resolved
// addresses and for the address text that the echo is sent to.
#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

// Strict dotted quad: exactly four decimal numbers 0-255 of ASCII digits joined by ".",
// no leading zeros ("010" would mean 8 to inet_addr and 10 to a reader, so it is refused),
// no blanks, no sign, no shortened forms ("127.1") and no hexadecimal or octal.
// The address comes back in host byte order (127.0.0.1 is 0x7F000001).
std::optional<quint32> ParseDottedQuad(QStringView text);

// The address (host byte order) as four decimal numbers without leading zeros.
QString FormatDottedQuad(quint32 address);
