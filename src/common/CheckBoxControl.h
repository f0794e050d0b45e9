// A check box as the core sees it: its checked state and a marker text. ui/ implements it
// over QCheckBox; tests use a fake. Setting the state by code raises the box's click
// notification synchronously, inside SetChecked, and only when the state changes.
#pragma once

#include <QString>
#include <QtGlobal>

class CheckBoxControl {
public:
    virtual ~CheckBoxControl() = default;
    virtual bool IsChecked() const = 0;
    virtual void SetChecked(bool checked) = 0;
    // A free text the program keeps on the box (the autostart box's "initialised" mark).
    virtual QString Marker() const = 0;
    virtual void SetMarker(const QString& marker) = 0;
    // Why the box cannot be checked (its tool tip); empty: nothing to say.
    virtual void SetExplanation(const QString& text) { Q_UNUSED(text); }
};
