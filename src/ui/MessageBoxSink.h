// Modal message boxes for the core's messages (autostart, help page, sockets warning): the
// title "Echolotse", the message's icon and one OK button.
#pragma once

#include "common/MessageSink.h"

class QWidget;

class MessageBoxSink final : public MessageSink {
public:
    explicit MessageBoxSink(QWidget* parent = nullptr) : parent_(parent) {}
    void ShowMessage(const QString& text, MessageIcon icon) override;

private:
    QWidget* parent_;
};
