// General-purpose module: settings-file access, start at login, opening documents and web
// addresses, the system version and the file helpers. Include this to get all of them; each
// topic lives in its own small header.
//
// ShowInfoDialog belongs here by topic but needs widgets: it is InfoDialogLauncher in
// ui/InfoDialogLauncher.h.
#pragma once

#include "common/AppendLine.h"
#include "common/FileExists.h"
#include "common/ProfileSettings.h"
#include "common/WindowsVersionText.h"
#include "system/Autostart.h"
#include "system/DesktopDocumentOpener.h"
#include "system/Help.h"
#include "system/XdgAutostartStore.h"
