// Test support: moves the calling thread into a private network namespace in which only
// loopback is up, so echo tests talk to the real stack without anything leaving the machine.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtTest>

namespace TestNet {

// Unshares the network namespace of the calling thread and brings "lo" up. Needs root
// (CAP_SYS_ADMIN). Returns false and a reason when it cannot.
bool EnterPrivateNamespace(QString* whyNot);

// Writes one value under /proc/sys of the current network namespace, e.g.
// WriteSysctl("net/ipv4/icmp_echo_ignore_all", "1").
bool WriteSysctl(const char* relativePath, const QByteArray& value);

// True when ECHOLOTSE_REQUIRE_NETNS=1: a namespace that cannot be made is then a failure.
bool NamespaceRequired();

} // namespace TestNet

// Enters a private namespace or skips the test (fails instead when CI requires namespaces).
#define ENTER_PRIVATE_NETNS_OR_SKIP()                                                              \
    do {                                                                                           \
        QString whyNot_;                                                                           \
        if (!TestNet::EnterPrivateNamespace(&whyNot_)) {                                           \
            if (TestNet::NamespaceRequired())                                                      \
                QFAIL(qPrintable("no private network namespace: " + whyNot_));                     \
            QSKIP(qPrintable("no private network namespace (needs root): " + whyNot_));            \
        }                                                                                          \
    } while (false)
