// Modal message boxes as the core sees them: a text and an icon, one OK button, the title
// "Echolotse". ui/ implements it over QMessageBox; tests record the messages.
#pragma once

#include <QString>

enum class MessageIcon { Information, Warning };

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void ShowMessage(const QString& text, MessageIcon icon) = 0;
};
