#include "RandomText.h"

#include <cmath>

QString RandomText(RandomSource& random, qint32 length) {
    QString text;
    if (length <= 0)
        return text;
    text.reserve(length);
    for (qint32 i = 0; i < length; ++i) {
        // Nearest integer with ties to even (the default rounding mode): "A" and "Z" come up
        // half as often as the letters between them.
        const float code = 65.0f + 25.0f * random.NextSingle();
        text.append(QChar(char16_t(std::nearbyint(code))));
    }
    return text;
}
