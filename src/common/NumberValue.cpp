#include "NumberValue.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

double NumberValue(const QString& text) {
    qsizetype pos = 0;
    const qsizetype size = text.size();
    while (pos < size && text[pos] == QLatin1Char(' '))
        ++pos;

    bool negative = false;
    if (pos < size && (text[pos] == QLatin1Char('+') || text[pos] == QLatin1Char('-'))) {
        negative = text[pos] == QLatin1Char('-');
        ++pos;
    }

    // Collect the digits into a plain ASCII text and convert that: std::from_chars never
    // looks at the locale, unlike strtod, which reads "3.5" as 3 under de_DE.
    std::string number;
    bool nonZeroInteger = false;
    while (pos < size && IsDigit(text[pos])) {
        nonZeroInteger = nonZeroInteger || text[pos] != QLatin1Char('0');
        number.push_back(char(text[pos].unicode()));
        ++pos;
    }
    if (pos + 1 < size && text[pos] == QLatin1Char('.') && IsDigit(text[pos + 1])) {
        number.push_back('.');
        ++pos;
        while (pos < size && IsDigit(text[pos])) {
            number.push_back(char(text[pos].unicode()));
            ++pos;
        }
    }
    if (number.empty())
        return 0.0;

    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    Q_UNUSED(end);
    if (error == std::errc::result_out_of_range) {
        // Too large when the integer part has a non-zero digit, otherwise too small.
        value = nonZeroInteger ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

qint32 RoundHalfEvenToInt32(double value) {
    if (std::isnan(value))
        return 0;
    // Round by hand so that the result does not depend on the floating-point rounding mode;
    // value - floor(value) is exact for every double.
    double rounded = std::floor(value);
    const double fraction = value - rounded;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0.0))
        rounded += 1.0;
    // Compare as double before converting: converting an out-of-range double is undefined.
    if (rounded <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    if (rounded >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    return qint32(rounded);
}
