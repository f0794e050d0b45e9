// The reverse names of the hops' addresses: looked up once per address on Qt's lookup threads
// (QHostInfo, which asks the system's resolver: /etc/hosts, then a name server), kept for the
// session's life. Lives on the thread that created it, which is where Found arrives.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class HopNames : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The name found for the address text, or empty while the lookup runs or when there is
    // none. The first call for an address starts its lookup.
    QString NameOf(const QString& addressText);

signals:
    // A lookup ended with a name: snapshots made from now on carry it.
    void Found();

private:
    // Every address asked for, with its name ("" while unknown or when there is none). Bounded:
    // a path has at most a few dozen addresses, route changes add a few more.
    QHash<QString, QString> names_;
    static constexpr int kMaxAddresses = 512;
};
