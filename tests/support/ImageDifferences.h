// Test support: how many pixels two pictures differ in, for tests that draw the same thing two
// ways.
#pragma once

#include <QImage>

// The count of pixels that differ; -1 when the sizes differ.
inline int Differences(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}
