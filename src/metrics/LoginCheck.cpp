/*
 * Checks Basic credentials against bcrypt hashes. SplitBasic takes the user and password from the
 * header, and BcryptMatches runs libcrypt's crypt_rn and compares its result with the stored hash
 * through SameBytes. Admits first looks up the SHA-256 of the whole header in admitted_; only a
 * header not found there takes a check from TakeCheck's bucket and pays for bcrypt. The mutex is
 * held around the set and the bucket but not around bcrypt, so several checks may run at once.
 * ParseLogins builds the login list from settings text and fails as a whole on the first bad
 * entry.
 */
#include "LoginCheck.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <crypt.h>

#include <algorithm>
#include <memory>

namespace {

// Equal in a time that depends on the lengths only, never on where the first difference lies.
bool SameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// The user and password of a Basic header's value; false when it is no such header.
bool SplitBasic(const QByteArray& authorization, QByteArray* user, QByteArray* password) {
    const QByteArray value = authorization.trimmed();
    const qsizetype blank = value.indexOf(' ');
    if (blank < 0 || value.left(blank).toLower() != "basic")
        return false;
    // AbortOnBase64DecodingErrors makes malformed base64 fail the whole header instead of decoding
    // part of it.
    const auto decoded = QByteArray::fromBase64Encoding(value.mid(blank + 1).trimmed(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    const QByteArray& pair = decoded.decoded;
    // The split is at the first colon, so a password may contain colons but a user may not:
    // "a:b:c" gives user "a" and password "b:c".
    const qsizetype colon = pair.indexOf(':');
    if (colon < 0)
        return false;
    *user = pair.left(colon);
    *password = pair.mid(colon + 1);
    return true;
}

} // namespace

bool IsBcryptHash(const QByteArray& hash) {
    // The match covers the whole string, so any byte after the 53 characters of salt and hash
    // fails it.
    static const QRegularExpression shape(
        QStringLiteral("^\\$2[aby]\\$(0[4-9]|[12][0-9]|3[01])\\$[./A-Za-z0-9]{53}$"));
    return shape.match(QString::fromLatin1(hash)).hasMatch();
}

bool BcryptMatches(const QByteArray& password, const QByteArray& hash) {
    // A NUL would end the password early for libcrypt: such a password matches nothing.
    if (password.contains('\0') || !IsBcryptHash(hash))
        return false;
    auto data = std::make_unique<crypt_data>(); // about 32 KiB: not on the stack
    const char* result =
        crypt_rn(password.constData(), hash.constData(), data.get(), int(sizeof(crypt_data)));
    return result && SameBytes(QByteArray(result), hash);
}

QList<Login> ParseLogins(const QString& text, QString* problem) {
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    QList<Login> logins;
    int number = 0;
    for (const QString& entry : text.split(separators, Qt::SkipEmptyParts)) {
        ++number;
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        // Without a colon, colon is -1 and left(-1) yields the whole entry; the check below
        // rejects this because colon <= 0, and a leading colon (an empty name) is rejected the
        // same way.
        const Login login{entry.left(colon).toUtf8(), entry.mid(colon + 1).toLatin1()};
        QString why;
        if (colon <= 0)
            why = QStringLiteral("ist kein Paar Name:bcrypt-Hash");
        else if (!IsBcryptHash(login.hash))
            why = QStringLiteral("hat keinen bcrypt-Hash ($2b$, $2y$ oder $2a$, Kosten 04 bis 31, "
                                 "wie htpasswd -nB NAME ihn macht)");
        else if (std::any_of(logins.cbegin(), logins.cend(),
                             [&login](const Login& l) { return l.user == login.user; }))
            why = QStringLiteral("nennt einen Namen zum zweiten Mal");
        if (!why.isEmpty()) {
            *problem = QStringLiteral("MetricsUsers: Eintrag %1 %2.").arg(number).arg(why);
            // The good entries read so far are dropped as well, so only a fully valid list yields
            // logins.
            return {};
        }
        logins.append(login);
    }
    return logins;
}

LoginCheck::LoginCheck(QList<Login> logins, Clock clock)
    : logins_(std::move(logins)), clock_(std::move(clock)) {
    // Without a given clock, a QElapsedTimer shared into the lambda counts from construction.
    // refilledMs_ starts at that first reading, so the reserve is full at the start.
    if (!clock_) {
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        clock_ = [started] { return started->elapsed(); };
    }
    refilledMs_ = clock_();
}

bool LoginCheck::TakeCheck() {
    const qint64 now = clock_();
    // The refill is kChecksPerSecond per second of elapsed time, capped at kCheckReserve. At 2 per
    // second, 750 ms after running empty the bucket holds 1.5, which allows one check and leaves
    // 0.5.
    checks_ = std::min<double>(kCheckReserve,
                               checks_ + double(now - refilledMs_) * kChecksPerSecond / 1000.0);
    refilledMs_ = now;
    if (checks_ < 1.0)
        return false;
    checks_ -= 1.0;
    return true;
}

bool LoginCheck::Admits(const QByteArray& authorization) {
    QByteArray user;
    QByteArray password;
    if (logins_.isEmpty() || !SplitBasic(authorization, &user, &password))
        return false;
    // Only this hash of the header is remembered, so the set holds no password in plain text.
    const QByteArray key =
        QCryptographicHash::hash(authorization.trimmed(), QCryptographicHash::Sha256);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (admitted_.contains(key))
            return true;
        if (!TakeCheck())
            return false;
    }
    // An unknown user is checked against the first user's hash, so that the answer takes as
    // long as for a known one, and fails.
    const Login* login = &logins_.first();
    bool known = false;
    // The loop goes through every entry without stopping at a match, so the time spent does not
    // depend on where the user stands in the list.
    for (const Login& l : logins_)
        if (SameBytes(l.user, user)) {
            login = &l;
            known = true;
        }
    const bool matches = BcryptMatches(password, login->hash);
    if (!known || !matches)
        return false;
    const std::lock_guard<std::mutex> lock(mutex_);
    // At kRememberedMax entries the whole set is emptied rather than one entry evicted. Admitted
    // scrapers then each pay one bcrypt check again, subject to the bucket.
    if (admitted_.size() >= kRememberedMax)
        admitted_.clear();
    admitted_.insert(key);
    return true;
}
