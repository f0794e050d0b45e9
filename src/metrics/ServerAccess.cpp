/*
 * Turns the [Options] settings into a ServerAccess and applies it to a metrics server.
 * ReadServerAccess reads the TLS files and then the logins, stopping at the first problem.
 * AdopterFor makes the server's sockets encrypted, and GuardRoutes puts a 401 route in front when
 * a login is set. OpenListenerWarning words what a listener off loopback leaves open.
 */
#include "ServerAccess.h"

#include "HttpAnswer.h"
#include "TlsSetup.h"
#include "common/ProfileAccess.h"
#include "common/TrimBlanks.h"

#include <QDir>
#include <QHttpServer>
#include <QHttpServerRouterRule>

namespace {

// Matches every request that brings no valid login.
class NoLoginRule final : public QHttpServerRouterRule {
public:
    NoLoginRule(std::shared_ptr<LoginCheck> login, RouterHandler handler)
        : QHttpServerRouterRule(QStringLiteral("/"), std::move(handler)), login_(std::move(login)) {
    }

protected:
    // Ignores the path the rule was built with. It matches whenever the Authorization header fails
    // LoginCheck, on any path and with any method.
    bool matches(const QHttpServerRequest& request, QRegularExpressionMatch*) const override {
        return !login_->Admits(request.value("Authorization"));
    }

private:
    std::shared_ptr<LoginCheck> login_;
};

QString FileIn(const QString& folder, const QString& name) {
    // An empty name stays empty, so an unset setting reads as absent. An absolute name, or an
    // empty folder, keeps the name as written.
    return name.isEmpty() || QDir::isAbsolutePath(name) || folder.isEmpty()
               ? name
               : QDir(folder).filePath(name);
}

} // namespace

ServerAccessReading ReadServerAccess(ProfileAccess& profile, const QString& folder) {
    const QString options = QStringLiteral("Options");
    const auto read = [&](const char* key) {
        return TrimBlanks(profile.ReadProfileString(options, QLatin1String(key), QString()));
    };
    ServerAccessReading reading;
    const QString certificate = FileIn(folder, read("MetricsTlsCert"));
    const QString key = FileIn(folder, read("MetricsTlsKey"));
    // Exactly one of the two being set is a problem; both empty means no TLS.
    if (certificate.isEmpty() != key.isEmpty()) {
        reading.problem = QStringLiteral("MetricsTlsCert und MetricsTlsKey gehören zusammen: "
                                         "TLS braucht das Zertifikat und den Schlüssel.");
        return reading;
    }
    if (!certificate.isEmpty()) {
        reading.access.tls = ReadTlsConfiguration(certificate, key, &reading.problem);
        if (!reading.access.tls)
            return reading;
    }
    const QList<Login> logins = ParseLogins(read("MetricsUsers"), &reading.problem);
    if (!reading.problem.isEmpty()) {
        // Drops a TLS configuration already read, so a reading with a problem carries no access at
        // all.
        reading.access = {};
        return reading;
    }
    if (!logins.isEmpty())
        reading.access.login = std::make_shared<LoginCheck>(logins);
    return reading;
}

QString OpenListenerWarning(const QHostAddress& address, quint16 port, const ServerAccess& access) {
    if (address.isLoopback())
        return {};
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(address.toString())
                             : address.toString();
    const QString where = QStringLiteral("%1:%2").arg(host).arg(port);
    if (!access.login)
        return QStringLiteral(
                   "Warnung: Der Server auf %1 ist offen. Alles, was er zeigt (Metriken, die "
                   "Strecke mit Adressen und Namen der Router, die Tageswerte und Ausfälle), "
                   "kann jeder lesen, der den Port erreicht. Abhilfe: MetricsUsers und "
                   "MetricsTlsCert/MetricsTlsKey setzen oder MetricsAddress=127.0.0.1.")
            .arg(where);
    if (!access.tls)
        return QStringLiteral("Warnung: Der Server auf %1 fragt nach einer Anmeldung, aber ohne "
                              "TLS: Name, Passwort und alles, was er zeigt, gehen unverschlüsselt "
                              "über das Netz. Abhilfe: MetricsTlsCert und MetricsTlsKey setzen.")
            .arg(where);
    return {};
}

BoundedTcpServer::SocketAdopter AdopterFor(const ServerAccess& access) {
    if (!access.tls)
        return {}; // the server's own plain sockets
    // The init-capture copies the configuration into the lambda, so the adopter keeps working
    // after access is gone.
    return [configuration = *access.tls](qintptr descriptor, QObject* parent) {
        return AdoptEncrypted(configuration, descriptor, parent);
    };
}

void GuardRoutes(QHttpServer& http, const ServerAccess& access) {
    if (!access.login)
        return;
    // The rule shares the LoginCheck through the shared pointer. Its handler answers 401 with a
    // Basic challenge.
    http.route<NoLoginRule>(
        access.login, [](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            Answer(request, std::move(responder), QHttpServerResponder::StatusCode::Unauthorized,
                   "text/plain; charset=utf-8", "Anmeldung erforderlich.\n", {},
                   {{"WWW-Authenticate", "Basic realm=\"Echolotse\""}});
        });
}
