// How the fuzz targets cut one fuzz input into its fields, and how they report a broken
// promise. Every fuzz_*.cpp uses it.
//
// Fields are separated by the byte 0xFF, which never occurs in UTF-8: texts are decoded from
// UTF-8, so the separator takes nothing away from them, and the seed files stay readable.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

inline constexpr char kFieldSeparator = '\xFF';

// The input cut into at most maxFields fields; the last field keeps every further separator.
// Fields that the input does not reach are empty.
inline std::vector<QByteArray> SplitFields(const uint8_t* data, size_t size, int maxFields) {
    std::vector<QByteArray> fields;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    qsizetype from = 0;
    while (int(fields.size()) + 1 < maxFields) {
        const qsizetype at = bytes.indexOf(kFieldSeparator, from);
        if (at < 0)
            break;
        fields.push_back(bytes.mid(from, at - from));
        from = at + 1;
    }
    fields.push_back(bytes.mid(from));
    fields.resize(size_t(maxFields));
    return fields;
}

// Aborts with the broken promise named, so that libFuzzer keeps the input as a crash.
inline void Require(bool holds, const char* promise) {
    if (!holds) {
        std::fprintf(stderr, "broken promise: %s\n", promise);
        std::abort();
    }
}

#define REQUIRE(condition) Require((condition), #condition)
