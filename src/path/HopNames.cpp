#include "HopNames.h"

#include <QHostAddress>
#include <QHostInfo>

QString HopNames::NameOf(const QString& addressText) {
    const auto known = names_.constFind(addressText);
    if (known != names_.constEnd())
        return *known;
    // Only real addresses are looked up: never a text a router could not have sent ("???").
    if (QHostAddress(addressText).isNull() || names_.size() >= kMaxAddresses)
        return {};
    names_.insert(addressText, QString());
    QHostInfo::lookupHost(addressText, this, [this, addressText](const QHostInfo& info) {
        const QString name = info.error() == QHostInfo::NoError ? info.hostName() : QString();
        // Without a name the resolver hands the address back as the "name".
        if (name.isEmpty() || name == addressText)
            return;
        names_.insert(addressText, name);
        emit Found();
    });
    return {};
}
