/*
 * Reads the metrics server's certificate chain and private key from PEM files into a TLS
 * configuration. It also wraps accepted descriptors in server-side TLS sockets using that
 * configuration. Each file goes through ReadSmallFile, which accepts only a regular file of at
 * most 1 MiB. Any failure yields a German problem sentence that names the file.
 */
#include "TlsSetup.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kMaxFileBytes = 1024 * 1024; // a certificate chain is a few KiB

// The whole file when it is a regular file within the bound; decided on the opened handle,
// so that a FIFO or a device at the name neither blocks nor fills memory.
std::optional<QByteArray> ReadSmallFile(const QString& path, QString* why) {
    // O_NONBLOCK keeps the open from waiting on a FIFO with no writer. The checks below use fstat
    // on this very handle, so the file checked is the file read.
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = QString::fromLocal8Bit(strerror(errno));
        return std::nullopt;
    }
    struct stat info {};
    std::optional<QByteArray> data;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        *why = QStringLiteral("keine gewöhnliche Datei");
    else if (info.st_size > kMaxFileBytes)
        *why = QStringLiteral("größer als 1 MiB");
    else {
        // The loop retries a read interrupted by a signal and stops at end of file or on an error.
        // truncate keeps only what arrived, for a file that shrank after fstat.
        QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n = read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        bytes.truncate(got);
        data = bytes;
    }
    close(fd);
    return data;
}

QSslKey ParseKey(const QByteArray& pem) {
    // Tries RSA, then EC, without a passphrase. A key of neither kind, or an encrypted one, ends
    // as a null key.
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec}) {
        QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            return key;
    }
    return {};
}

} // namespace

std::optional<QSslConfiguration> ReadTlsConfiguration(const QString& certificatePath,
                                                      const QString& keyPath, QString* problem) {
    // Checked first, so a missing OpenSSL is reported before either file is opened.
    if (!QSslSocket::supportsSsl()) {
        *problem = QStringLiteral("TLS ist nicht verfügbar (Qt findet kein OpenSSL).");
        return std::nullopt;
    }
    QString why;
    const auto certificateFile = ReadSmallFile(certificatePath, &why);
    if (!certificateFile) {
        *problem =
            QStringLiteral("MetricsTlsCert: %1 ist nicht lesbar (%2).").arg(certificatePath, why);
        return std::nullopt;
    }
    const QList<QSslCertificate> chain = QSslCertificate::fromData(*certificateFile, QSsl::Pem);
    if (chain.isEmpty() || chain.first().isNull()) {
        *problem = QStringLiteral("MetricsTlsCert: %1 enthält kein Zertifikat im PEM-Format.")
                       .arg(certificatePath);
        return std::nullopt;
    }
    const auto keyFile = ReadSmallFile(keyPath, &why);
    if (!keyFile) {
        *problem = QStringLiteral("MetricsTlsKey: %1 ist nicht lesbar (%2).").arg(keyPath, why);
        return std::nullopt;
    }
    const QSslKey key = ParseKey(*keyFile);
    if (key.isNull()) {
        *problem = QStringLiteral("MetricsTlsKey: %1 enthält keinen unverschlüsselten privaten "
                                  "RSA- oder EC-Schlüssel im PEM-Format.")
                       .arg(keyPath);
        return std::nullopt;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(key);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    // No client certificate is asked for.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

QTcpSocket* AdoptEncrypted(const QSslConfiguration& configuration, qintptr descriptor,
                           QObject* parent) {
    auto* socket = new QSslSocket(parent);
    socket->setSslConfiguration(configuration);
    // On failure the socket is deleted here and the caller gets nullptr, so nothing stays behind
    // under parent.
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return nullptr;
    }
    socket->startServerEncryption();
    return socket;
}
