// Host alerts as the tray icon's own message balloon: the fallback where no desktop
// notification service answers. With an XEmbed notification area Qt draws this balloon
// itself. Window's thread only.
#pragma once

#include "alerts/Notifier.h"

class TrayModule;

class TrayBalloonNotifier final : public Notifier {
public:
    explicit TrayBalloonNotifier(TrayModule& tray) : tray_(tray) {}
    // Shown on the tray icon while it exists; without an icon (after the unload) nothing.
    void Notify(const HostAlert& alert) override;

    static constexpr int kBalloonMs = 10000;

private:
    TrayModule& tray_;
};
