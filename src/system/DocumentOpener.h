// Hands a file path or a web address to the desktop, which opens it with the program that
// belongs to it (normally the browser or the mail program). Called by the help button, the
// banner pictures and the info dialog; tests record the targets instead.
#pragma once

#include <QString>

class DocumentOpener {
public:
    virtual ~DocumentOpener() = default;
    // Fire and forget: the caller is never told whether it worked.
    virtual void OpenDocument(const QString& target) = 0;
};
