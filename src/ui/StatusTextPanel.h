// The status bar's text panel: a QLabel inside a holder that the status bar lays out. The label
// always has the holder's size as its fixed size, so a new text only repaints the label and
// never asks the status bar for a new layout (a QLabel whose size may vary does, on every text).
// Used by StatusBar1; window's thread only.
#pragma once

#include <QWidget>

class QLabel;

class StatusTextPanel final : public QWidget {
    Q_OBJECT
public:
    // Takes label as its child; minimumWidth in px.
    StatusTextPanel(QLabel* label, int minimumWidth, QWidget* parent);

    QLabel* Label() const { return label_; }
    // The label's height for one line whatever its text, and the least width: the layout asks
    // only once, not after every text.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* label_;
};
