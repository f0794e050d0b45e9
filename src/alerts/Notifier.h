// Where a host alert goes: the desktop's notification service or the tray icon's balloon.
// LineAlerts calls it on the window's thread; ui/ implements it and must not block there.
#pragma once

#include <QString>

enum class HostAlertKind { WentDown, CameBack, WentBad, WentGood };

struct HostAlert {
    HostAlertKind kind = HostAlertKind::WentDown;
    QString host;
    // "Echolotse: <host> antwortet nicht" / "... antwortet wieder" / "... – 23 % Verlust in den
    // letzten 5 Minuten" / "... wieder gut nach 14 Minuten (...)"
    QString summary;
    QString body; // the details, plain text, lines separated by "\n"
    // The episode the alert belongs to (from leaving "gut" to "gut" again): alerts of one
    // episode replace each other's bubble where the notifier can. 0: an alert of its own.
    quint64 episode = 0;
};

class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void Notify(const HostAlert& alert) = 0;
};
