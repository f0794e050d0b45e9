// TLS for the metrics server: the certificate (with its chain) and the private key from the
// PEM files that MetricsTlsCert and MetricsTlsKey name, and the encrypted sockets the server
// then adopts its connections into. The files are read once, at start.
#pragma once

#include <QSslConfiguration>
#include <QString>

#include <optional>

// The server's TLS configuration from the two files (TLS 1.2 or later, no client
// certificate asked for). On a missing, unreadable or unfit file: nothing, and in problem a
// German sentence that names the file and what is wrong with it.
std::optional<QSslConfiguration> ReadTlsConfiguration(const QString& certificatePath,
                                                      const QString& keyPath, QString* problem);

class QObject;
class QTcpSocket;
// An encrypted socket over an accepted descriptor, its server handshake begun; nullptr when
// the descriptor cannot be taken.
QTcpSocket* AdoptEncrypted(const QSslConfiguration& configuration, qintptr descriptor,
                           QObject* parent);
