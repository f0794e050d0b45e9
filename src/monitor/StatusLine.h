// The status bar's text panel (the third one), written only by SetStatusText.
#pragma once

#include <QString>

class StatusLine {
public:
    virtual ~StatusLine() = default;
    virtual void SetText(const QString& text) = 0;
};
