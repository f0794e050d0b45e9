#include "RandomText.h"

#include <cmath>

QString RandomText(RandomSource& random, qint32 length) {
    if (length <= 0)
        return QString();
    // Filled in place: one allocation, no append per letter (a payload is made every measurement).
    QString text(length, Qt::Uninitialized);
    QChar* letter = text.data();
    for (qint32 i = 0; i < length; ++i) {
        // Nearest integer with ties to even (the default rounding mode): "A" and "Z" come up
        // half as often as the letters between them.
        const float code = 65.0f + 25.0f * random.NextSingle();
        letter[i] = QChar(char16_t(std::lrint(code))); // lrint: the same rounding, no libm state
    }
    return text;
}
