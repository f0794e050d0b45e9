// The login of the metrics server: users with bcrypt hashes from the settings file
// (MetricsUsers), checked against a request's "Authorization: Basic" header. The hash is
// verified by the system's libcrypt and compared in constant time; an unknown user costs as
// much as a known one. A header once admitted is remembered (by its SHA-256), so that a
// scraper's every request does not pay bcrypt's cost again; headers not remembered are checked
// at most kChecksPerSecond times a second (after a reserve of kCheckReserve), the rest refused
// unchecked, so that a stream of guesses cannot keep the serving thread busy with bcrypt while
// a scraper already admitted goes on being served. Any thread.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <mutex>

struct Login {
    QByteArray user;
    QByteArray hash; // $2a$, $2b$ or $2y$, as htpasswd -B or mkpasswd -m bcrypt make it
};

// Reads MetricsUsers: pairs name:hash, separated by commas or blanks. Empty text: no login.
// On a malformed entry (no name, a name with ":" in it, twice the same name, a hash that is
// not bcrypt) it returns no login and says why in German in problem.
QList<Login> ParseLogins(const QString& text, QString* problem);

// True when hash is a bcrypt hash libcrypt can check (prefix, cost 04-31, 53 characters).
bool IsBcryptHash(const QByteArray& hash);

// True when bcrypt of password with hash's salt and cost gives hash.
bool BcryptMatches(const QByteArray& password, const QByteArray& hash);

class LoginCheck {
public:
    static constexpr int kChecksPerSecond = 2;
    static constexpr int kCheckReserve = 4;
    // A monotonic clock in milliseconds (tests pass their own).
    using Clock = std::function<qint64()>;

    explicit LoginCheck(QList<Login> logins, Clock clock = nullptr);

    // True when authorization (the header's value) names a user with the right password.
    bool Admits(const QByteArray& authorization);

private:
    static constexpr int kRememberedMax = 64;

    // Takes one check from the reserve; false when none is left. Under mutex_.
    bool TakeCheck();

    QList<Login> logins_;
    Clock clock_;
    std::mutex mutex_; // guards admitted_, checks_ and refilledMs_
    QSet<QByteArray> admitted_;
    double checks_ = kCheckReserve;
    qint64 refilledMs_ = 0;
};
