/*
 * Checks a request's Host value against a list of accepted names. OwnHostNames and
 * ParseWebHostNames build that list in the same normalised form (lower case, no trailing dot) that
 * HostHeaderAllowed gives the header's name before looking it up. HostHeaderAllowed first refuses
 * blanks, controls and non-ASCII bytes, then splits off an optional port. It takes bracketed IPv6
 * and dotted-quad IPv4 literals without consulting the list.
 */
#include "HostHeaderRule.h"

#include "common/TrimBlanks.h"
#include "probe/Ipv4Text.h"

#include <QHostAddress>
#include <QHostInfo>

namespace {

bool IsPort(QByteArrayView text) {
    // More than five digits can never be a port, and this cap also keeps value from overflowing,
    // since at most 99999 is reached.
    if (text.size() > 5)
        return false;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value <= 65535; // empty is allowed: "host:" names the default port
}

QString Normalised(QString name) {
    name = name.toLower();
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name;
}

} // namespace

QStringList OwnHostNames() {
    QStringList names{QStringLiteral("localhost")};
    const QString host = Normalised(QHostInfo::localHostName());
    const QString domain = Normalised(QHostInfo::localDomainName());
    // For "box.lan" the short name is "box". For a name without dots it is the whole name, which
    // the loop below drops as a duplicate.
    const QString shortName = host.section(QLatin1Char('.'), 0, 0);
    for (const QString& name :
         {host, shortName, domain.isEmpty() ? QString() : shortName + QLatin1Char('.') + domain}) {
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names;
}

QStringList ParseWebHostNames(const QString& text) {
    QStringList names;
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QString name = Normalised(TrimBlanks(part));
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names;
}

bool HostHeaderAllowed(QByteArrayView hostHeader, const QStringList& names) {
    const QByteArrayView host = hostHeader.trimmed();
    if (host.isEmpty())
        return false;
    for (const char c : host) {
        if (uchar(c) <= 0x20 || uchar(c) >= 0x7f)
            return false; // no blanks, controls or bytes beyond ASCII inside a Host
    }
    // "[::1]:8080" leaves rest ":8080", a valid port, and then "::1" is parsed. Anything after the
    // bracket other than a colon and a port is refused, and so is an IPv4 address inside brackets.
    if (host.startsWith('[')) {
        const qsizetype close = host.indexOf(']');
        if (close < 0)
            return false;
        const QByteArrayView rest = host.sliced(close + 1);
        if (!rest.isEmpty() && !(rest.startsWith(':') && IsPort(rest.sliced(1))))
            return false;
        QHostAddress address;
        return address.setAddress(QString::fromLatin1(host.sliced(1, close - 1))) &&
               address.protocol() == QAbstractSocket::IPv6Protocol;
    }
    QByteArrayView name = host;
    const qsizetype colon = host.indexOf(':');
    if (colon >= 0) {
        if (!IsPort(host.sliced(colon + 1)))
            return false; // a second colon (an IPv6 address without brackets) lands here too
        name = host.first(colon);
    }
    if (name.isEmpty())
        return false;
    const QString text = QString::fromLatin1(name);
    // Any dotted quad is taken, whatever address it names, because an address literal is not
    // resolved through DNS.
    if (ParseDottedQuad(text))
        return true;
    // The name is normalised here as well, so "LOCALHOST." matches "localhost".
    return names.contains(Normalised(text));
}
