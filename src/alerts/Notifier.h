// Where a host alert goes: the desktop's notification service or the tray icon's balloon.
// HostAlerts calls it on the window's thread; ui/ implements it and must not block there.
#pragma once

#include <QString>

enum class HostAlertKind { WentDown, CameBack };

struct HostAlert {
    HostAlertKind kind = HostAlertKind::WentDown;
    QString host;
    QString summary; // "Echolotse: <host> antwortet nicht" / "... antwortet wieder"
    QString body;    // the details, plain text, lines separated by "\n"
};

class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void Notify(const HostAlert& alert) = 0;
};
