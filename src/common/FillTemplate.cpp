#include "FillTemplate.h"

namespace {

QString ReplaceOnePlaceholder(const QString& text, int n, const QString& argument) {
    // "%1" to "%9", or "%10" for the tenth pass.
    const char16_t digits[3] = {u'%', char16_t(n == 10 ? u'1' : u'0' + n), u'0'};
    const QStringView placeholder(digits, n == 10 ? 3 : 2);
    QString result;
    qsizetype from = 0;
    qsizetype searchFrom = 0;
    while (true) {
        const qsizetype at = text.indexOf(placeholder, searchFrom);
        if (at < 0) {
            break;
        }
        const qsizetype after = at + placeholder.size();
        if (n == 1 && after < text.size() && text.at(after) == QLatin1Char('0')) {
            searchFrom = after; // "%10" belongs to the tenth pass
            continue;
        }
        if (from == 0)
            result.reserve(text.size() + argument.size() + 8); // room for a few more in a row
        result += QStringView(text).mid(from, at - from);
        result += argument;
        from = after;
        searchFrom = after;
    }
    if (from == 0) {
        return text; // nothing replaced: the text is shared, not copied (most passes of a row)
    }
    result += QStringView(text).mid(from);
    return result;
}

// All placeholders in one scan of the template. Gives what the ten passes give as long as no
// pass can meet a placeholder that an earlier one made: no argument brings a "%", and no "%"
// stands right before a placeholder (with argument 1 empty, "%%12" becomes "%2" for pass 2).
bool OneScanIsEnough(const QString& templateText, const QStringList& arguments) {
    for (const QString& argument : arguments) {
        if (argument.contains(u'%'))
            return false;
    }
    return !templateText.contains(QStringView(u"%%"));
}

QString SubstituteInOneScan(const QString& text, const QStringList& arguments) {
    QString result;
    qsizetype from = 0;
    for (qsizetype at = 0; at + 1 < text.size(); ++at) {
        const char16_t digit = text.at(at + 1).unicode();
        if (text.at(at) != u'%' || digit < u'1' || digit > u'9')
            continue;
        qsizetype n = digit - u'0';
        qsizetype after = at + 2;
        if (n == 1 && after < text.size() && text.at(after) == u'0') {
            n = 10;
            ++after;
        }
        if (from == 0) {
            qsizetype room = text.size();
            for (const QString& argument : arguments)
                room += argument.size();
            result.reserve(room);
        }
        result += QStringView(text).mid(from, at - from);
        if (n <= arguments.size())
            result += arguments.at(n - 1);
        from = after;
        at = after - 1;
    }
    if (from == 0)
        return text; // no placeholder: the text is shared, not copied
    result += QStringView(text).mid(from);
    return result;
}

} // namespace

QString SubstitutePlaceholders(const QString& templateText, const QStringList& arguments) {
    // A log row is filled every measurement: one scan instead of ten passes where that is
    // the same.
    if (OneScanIsEnough(templateText, arguments))
        return SubstituteInOneScan(templateText, arguments);
    QString working = templateText;
    for (int n = 1; n <= kTemplateArgumentCount; ++n) {
        const QString argument = n <= arguments.size() ? arguments.at(n - 1) : QString();
        working = ReplaceOnePlaceholder(working, n, argument);
    }
    return working;
}

QString ExpandEscapes(const QString& text) {
    if (!text.contains(QLatin1Char('\\'))) {
        return text; // the ping log's rows and names: nothing to expand, nothing copied
    }
    QString result;
    result.reserve(text.size());
    bool pendingBackslash = false;
    for (const QChar ch : text) {
        if (!pendingBackslash) {
            if (ch == QLatin1Char('\\')) {
                pendingBackslash = true;
            } else {
                result += ch;
            }
            continue;
        }
        pendingBackslash = false;
        switch (ch.toUpper().unicode()) {
        case 'T':
            result += QChar(9);
            break;
        case 'N':
            result += QChar(13);
            break;
        case 'L':
            result += QChar(10);
            break;
        case 'H':
            result += QChar(34);
            break;
        default:
            result += ch;
            break;
        }
    }
    return result;
}

QString FillTemplate(const QString& templateText, const QStringList& arguments) {
    return ExpandEscapes(SubstitutePlaceholders(templateText, arguments));
}
