// Who may read the metrics server, from the settings file's [Options]: MetricsTlsCert and
// MetricsTlsKey (PEM files; relative names lie in the settings file's folder) turn on TLS,
// MetricsUsers (name:bcrypt-hash pairs) asks every request, /metrics included, for a login.
// A setting that cannot be used keeps the server from starting (it never serves openly by
// mistake). MetricsServer applies it to its sockets and routes through ApplyServerAccess.
#pragma once

#include "BoundedTcpServer.h"
#include "LoginCheck.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QString>

#include <memory>
#include <optional>

class ProfileAccess;
class QHttpServer;

struct ServerAccess {
    std::optional<QSslConfiguration> tls;
    std::shared_ptr<LoginCheck> login; // nullptr: no login asked for
};

struct ServerAccessReading {
    ServerAccess access;
    QString problem; // German; not empty: the settings cannot be used, the server stays off
};

// folder: the settings file's folder, for relative file names.
ServerAccessReading ReadServerAccess(ProfileAccess& profile, const QString& folder);

// What a listener on address says at start: empty on loopback, else that everything it serves
// is readable by anyone who reaches the port (no login), or that logins cross the network
// unencrypted (a login without TLS). German.
QString OpenListenerWarning(const QHostAddress& address, quint16 port, const ServerAccess& access);

// The adopter for access: encrypted sockets with TLS; without, none (plain sockets).
BoundedTcpServer::SocketAdopter AdopterFor(const ServerAccess& access);

// With a login: a first route that answers 401 with "WWW-Authenticate: Basic
// realm="Echolotse"" to every request without a valid login, whatever its path or method.
// Call before any other route is added. The serving thread.
void GuardRoutes(QHttpServer& http, const ServerAccess& access);
