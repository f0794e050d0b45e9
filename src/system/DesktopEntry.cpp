/*
 * Builds the text of a desktop entry that runs a command at login. Each argument is quoted as the
 * Exec key wants, the arguments are joined with blanks, and only then does the whole value get the
 * string-value escapes; readers undo these in the reverse order. The name is escaped the same way,
 * and every other key is fixed text.
 */
#include "DesktopEntry.h"

namespace {

bool NeedsQuoting(const QString& argument) {
    // These characters force an argument into double quotes, and a carriage return is checked
    // separately below. An empty argument is quoted too, so it becomes "" and still counts as one
    // argument.
    static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    if (argument.isEmpty())
        return true;
    for (const QChar c : argument)
        if (kReserved.contains(c) || c == QLatin1Char('\r'))
            return true;
    return false;
}

QString QuoteArgument(const QString& argument) {
    QString quoted;
    const bool quote = NeedsQuoting(argument);
    if (quote)
        quoted += QLatin1Char('"');
    for (const QChar c : argument) {
        // In Exec, "%" starts a field code, so it is doubled whether or not the argument is
        // quoted; for example, 50% becomes 50%%.
        if (c == QLatin1Char('%')) {
            quoted += QStringLiteral("%%");
            continue;
        }
        // Inside quotes these four characters get a backslash, so a"b becomes "a\"b";
        // EscapeStringValue later doubles that backslash, which makes the Exec value "a\\"b".
        if (quote && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                      c == QLatin1Char('\\')))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    if (quote)
        quoted += QLatin1Char('"');
    return quoted;
}

// The escapes of a string value; readers undo them before they look at the quoting.
QString EscapeStringValue(const QString& value) {
    QString escaped;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            escaped += QStringLiteral("\\\\");
            break;
        case '\n':
            escaped += QStringLiteral("\\n");
            break;
        case '\t':
            escaped += QStringLiteral("\\t");
            break;
        case '\r':
            escaped += QStringLiteral("\\r");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

QString DesktopExecValue(const QStringList& arguments) {
    QStringList quoted;
    for (const QString& argument : arguments)
        quoted << QuoteArgument(argument);
    return EscapeStringValue(quoted.join(QLatin1Char(' ')));
}

QByteArray DesktopEntryText(const QString& name, const QStringList& command) {
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n");
    text += QStringLiteral("Name=") + EscapeStringValue(name) + QLatin1Char('\n');
    text += QStringLiteral("Comment=Die Erreichbarkeit Ihrer Homepage messen\n");
    text += QStringLiteral("Exec=") + DesktopExecValue(command) + QLatin1Char('\n');
    text += QStringLiteral("Icon=echolotse\n"
                           "Terminal=false\n"
                           "X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}
