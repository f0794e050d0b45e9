/*
 * Converts IPv4 addresses between host-order integers and strict dotted-quad text, without any
 * library parser.
 */
#include "Ipv4Text.h"

std::optional<quint32> ParseDottedQuad(QStringView text) {
    quint32 address = 0;
    int parts = 0;
    qsizetype pos = 0;
    while (true) {
        const qsizetype start = pos;
        quint32 value = 0;
        // Stops after four digits, enough to flag a part as too long before the value can
        // overflow.
        while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9' && pos - start < 4) {
            value = value * 10 + quint32(text[pos].unicode() - u'0');
            ++pos;
        }
        const qsizetype digits = pos - start;
        if (digits == 0 || digits > 3 || value > 255 || (digits > 1 && text[start] == u'0'))
            return std::nullopt;
        address = (address << 8) | value;
        ++parts;
        if (pos == text.size())
            break;
        // A dot after the fourth part or any other character ends the parse; a trailing dot leads
        // to an empty part and is refused.
        if (text[pos] != u'.' || parts == 4)
            return std::nullopt;
        ++pos;
    }
    if (parts != 4)
        return std::nullopt;
    return address;
}

QString FormatDottedQuad(quint32 address) {
    // Written digit by digit: this runs for every measurement, and QString::arg four times over
    // cost more than the rest of the lookup of an address.
    char16_t text[15];
    // The 15 characters of the buffer fit the longest form, 255.255.255.255.
    qsizetype length = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned part = (address >> shift) & 0xFFu;
        if (part >= 100)
            text[length++] = char16_t(u'0' + part / 100);
        if (part >= 10)
            text[length++] = char16_t(u'0' + part / 10 % 10);
        text[length++] = char16_t(u'0' + part % 10);
        if (shift > 0)
            text[length++] = u'.';
    }
    return QString(reinterpret_cast<const QChar*>(text), length);
}
