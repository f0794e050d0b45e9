// The real DocumentOpener: QDesktopServices (xdg-open on Linux). The main window creates one
// and passes it to the help, the banner and the info dialog.
#pragma once

#include "DocumentOpener.h"

#include <QUrl>

class DesktopDocumentOpener final : public DocumentOpener {
public:
    void OpenDocument(const QString& target) override;
};

// The URL handed to the desktop: a target with a scheme ("https:", "mailto:") as the URL it
// already is, anything else as a local file (so "#" or "%" in a folder name stay part of
// the path).
QUrl DocumentUrl(const QString& target);
