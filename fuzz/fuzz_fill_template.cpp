// Fuzzes the text templates: never a crash, the same result as ten plain passes, and the
// properties that hold for any text: a template without "%" and "\" comes back unchanged,
// arguments that are their own placeholders change nothing, doubled backslashes expand back to
// the text, and the result never grows beyond what the replacements can bring in.
//
// Input: template 0xFF argument 1 0xFF ... 0xFF argument 12, UTF-8 (fewer fields pass fewer
// arguments; the eleventh and twelfth are extra arguments, which are unused).
#include "FuzzInput.h"
#include "common/FillTemplate.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxFields = 1 + kTemplateArgumentCount + 2;

// Each pass replaces placeholders by arguments and text brought in is searched by later passes,
// so the result can grow by a factor in every pass (argument 1 holding many "%2", argument 2
// many "%3", ...). That is how templates work; inputs whose result could exceed this are only
// expanded, not substituted, so that a run is never a memory test.
constexpr double kMaxResultChars = 1 << 20;

// The most characters the ten passes can produce from this template and these arguments.
double ResultBound(const QString& templateText, const QStringList& arguments) {
    double size = double(templateText.size());
    for (int n = 1; n <= kTemplateArgumentCount; ++n) {
        const double placeholderChars = n < 10 ? 2 : 3;
        const double argumentChars = n <= arguments.size() ? double(arguments[n - 1].size()) : 0;
        const double occurrences = std::floor(size / placeholderChars);
        size += occurrences * std::max(0.0, argumentChars - placeholderChars);
    }
    return size;
}

// The ten passes written out plainly, each over the whole text of the pass before: what
// SubstitutePlaceholders must give whichever way it gets there (one scan where that is the same).
QString TenPasses(QString text, const QStringList& arguments) {
    for (int n = 1; n <= kTemplateArgumentCount; ++n) {
        const QString placeholder = QLatin1Char('%') + QString::number(n);
        const QString argument = n <= arguments.size() ? arguments[n - 1] : QString();
        QString result;
        qsizetype from = 0;
        qsizetype searchFrom = 0;
        for (qsizetype at; (at = text.indexOf(placeholder, searchFrom)) >= 0;) {
            const qsizetype after = at + placeholder.size();
            searchFrom = after;
            if (n == 1 && after < text.size() && text[after] == QLatin1Char('0'))
                continue; // "%10", the tenth pass's
            result += text.mid(from, at - from) + argument;
            from = after;
        }
        text = result + text.mid(from);
    }
    return text;
}

QString DoubleBackslashes(QString text) {
    return text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
}

void RequireExpansionProperties(const QString& text) {
    const QString expanded = ExpandEscapes(text);
    // An escape turns two characters into one, a final lone backslash into none.
    REQUIRE(expanded.size() <= text.size() && expanded.size() >= text.size() / 2);
    if (!text.contains(QLatin1Char('\\')))
        REQUIRE(expanded == text);
    REQUIRE(ExpandEscapes(DoubleBackslashes(text)) == text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<QByteArray> fields = SplitFields(data, size, kMaxFields);
    const QString templateText = QString::fromUtf8(fields[0]);
    // As many arguments as the input has fields after the template.
    const auto separators = std::count(data, data + size, uint8_t(kFieldSeparator));
    const int argumentCount = int(std::min<std::ptrdiff_t>(separators, kMaxFields - 1));
    QStringList arguments;
    for (int i = 1; i <= argumentCount; ++i)
        arguments.append(QString::fromUtf8(fields[size_t(i)]));

    RequireExpansionProperties(templateText);

    QStringList ownPlaceholders;
    for (int n = 1; n <= kTemplateArgumentCount; ++n)
        ownPlaceholders.append(QLatin1Char('%') + QString::number(n));
    REQUIRE(SubstitutePlaceholders(templateText, ownPlaceholders) == templateText);

    const double bound = ResultBound(templateText, arguments);
    if (bound > kMaxResultChars)
        return 0;
    const QString substituted = SubstitutePlaceholders(templateText, arguments);
    REQUIRE(double(substituted.size()) <= bound);
    REQUIRE(substituted == TenPasses(templateText, arguments));
    if (!templateText.contains(QLatin1Char('%')))
        REQUIRE(substituted == templateText);
    RequireExpansionProperties(substituted);

    const QString filled = FillTemplate(templateText, arguments);
    REQUIRE(filled == ExpandEscapes(substituted));
    if (!templateText.contains(QLatin1Char('%')) && !templateText.contains(QLatin1Char('\\')))
        REQUIRE(filled == templateText);
    return 0;
}
