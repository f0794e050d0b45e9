// Text templates with numbered placeholders "%1" to "%10" and backslash escapes; the ping log
// builds its file names, header and rows with them.
#pragma once

#include <QString>
#include <QStringList>

inline constexpr int kTemplateArgumentCount = 10;

// SubstitutePlaceholders, then ExpandEscapes over the whole result (so escapes in the
// arguments count too). arguments[0] is argument 1; missing ones are empty, extra ones unused.
QString FillTemplate(const QString& templateText, const QStringList& arguments = {});

// Ten passes, n = 1 to 10, each replacing every "%n" of the current text by argument n, from
// left to right, without searching again what it put in. In pass 1 a "%1" followed by "0" is
// left alone: it is "%10", replaced in pass 10. Later passes see text brought in by earlier ones.
QString SubstitutePlaceholders(const QString& templateText, const QStringList& arguments = {});

// Backslash escapes: \t tab, \n carriage return alone, \l line feed, \h double quote (letters in
// either case); a backslash before any other character gives that character; a final lone
// backslash is dropped.
QString ExpandEscapes(const QString& text);
