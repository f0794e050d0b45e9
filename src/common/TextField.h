// A one-line text field as the core sees it (the host field). ui/ implements it over
// QLineEdit. Setting the text by code raises the change notification synchronously.
#pragma once

#include <QString>

class TextField {
public:
    virtual ~TextField() = default;
    virtual QString Text() const = 0;
    virtual void SetText(const QString& text) = 0;
};
