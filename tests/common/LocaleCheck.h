// Test support for the settings tests: makes sure a run meant for de_DE.UTF-8 really has the
// German decimal comma in effect, or the locale-independence it checks proves nothing.
#pragma once

#include <QtTest>
#include <clocale>
#include <cstdlib>

inline void RequireAskedLocale() {
    const char* asked = std::getenv("LC_ALL");
    if (asked && QByteArray(asked).startsWith("de_DE")) {
        const lconv* conv = std::localeconv();
        QVERIFY2(conv && QByteArray(conv->decimal_point) == ",",
                 "de_DE.UTF-8 is not in effect; generate it with locale-gen");
    }
}
