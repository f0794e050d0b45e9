// Fuzzes the reading of a number out of a settings text and its rounding to a whole number:
// never undefined behaviour, never NaN, the value the C library reads from the same leading
// number, and half-to-even rounding that clamps instead of overflowing.
//
// Input: one flags byte, then the text: UTF-8, or with bit 0 set raw UTF-16 (any QChar,
// lone surrogates included). The first 8 bytes after the flags, taken as a double, are rounded
// as well, so that NaN, infinities and huge values reach the rounding directly.
#include "FuzzInput.h"
#include "common/NumberValue.h"

#include <QString>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale.h>
#include <string>

namespace {

bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The leading number as ASCII for the C library: blanks skipped, optional sign, digits,
// optionally "." and digits. Empty when there are no digits.
std::string LeadingNumber(const QString& text) {
    qsizetype pos = 0;
    while (pos < text.size() && text[pos] == QLatin1Char(' '))
        ++pos;
    std::string sign;
    if (pos < text.size() && (text[pos] == QLatin1Char('+') || text[pos] == QLatin1Char('-')))
        sign = char(text[pos++].unicode());
    std::string digits;
    while (pos < text.size() && IsDigit(text[pos]))
        digits += char(text[pos++].unicode());
    if (pos + 1 < text.size() && text[pos] == QLatin1Char('.') && IsDigit(text[pos + 1])) {
        digits += '.';
        ++pos;
        while (pos < text.size() && IsDigit(text[pos]))
            digits += char(text[pos++].unicode());
    }
    return digits.empty() ? std::string() : sign + digits;
}

// The C library's reading under the "C" locale, whatever the process's locale is.
double ReadInCLocale(const std::string& number) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return strtod_l(number.c_str(), nullptr, cLocale);
}

// Half to even with the default floating-point rounding, clamped to the 32-bit range.
qint32 ExpectedRounding(double value) {
    if (std::isnan(value))
        return 0;
    const double rounded = std::nearbyint(value);
    if (rounded >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (rounded <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return qint32(rounded);
}

void RequireRounding(double value) {
    REQUIRE(RoundHalfEvenToInt32(value) == ExpectedRounding(value));
}

// UTF-8, or the bytes as UTF-16 units in the machine's order (copied: they may be unaligned).
QString DecodeInput(const char* bytes, qsizetype size, bool utf16) {
    if (!utf16)
        return QString::fromUtf8(bytes, size);
    QString text(size / 2, Qt::Uninitialized);
    std::memcpy(text.data(), bytes, size_t(size / 2) * sizeof(QChar));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QString input =
        DecodeInput(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1), data[0] & 0x01);

    const double value = NumberValue(input);
    REQUIRE(!std::isnan(value));
    const std::string number = LeadingNumber(input);
    if (number.empty()) {
        REQUIRE(value == 0.0);
    } else {
        const double expected = ReadInCLocale(number);
        // Below the smallest normal double NumberValue may give 0 where the C library keeps a
        // subnormal; both round to 0.
        if (std::fabs(expected) < std::numeric_limits<double>::min())
            REQUIRE(value == expected || value == 0.0);
        else
            REQUIRE(value == expected);
    }
    RequireRounding(value);

    if (size >= 1 + sizeof(double)) {
        double raw = 0;
        std::memcpy(&raw, data + 1, sizeof raw);
        RequireRounding(raw);
    }
    return 0;
}
