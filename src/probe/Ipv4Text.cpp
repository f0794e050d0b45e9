#include "Ipv4Text.h"

std::optional<quint32> ParseDottedQuad(QStringView text) {
    quint32 address = 0;
    int parts = 0;
    qsizetype pos = 0;
    while (true) {
        const qsizetype start = pos;
        quint32 value = 0;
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
        if (text[pos] != u'.' || parts == 4)
            return std::nullopt;
        ++pos;
    }
    if (parts != 4)
        return std::nullopt;
    return address;
}

QString FormatDottedQuad(quint32 address) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}
