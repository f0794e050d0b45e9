/*
 * Setters store a value and raise their callback synchronously, but only when the value actually
 * changes.
 */
#include "PlainControls.h"

void PlainBox::SetChecked(bool checked) {
    if (checked == checked_)
        return;
    checked_ = checked;
    if (onClick)
        onClick();
}

void PlainList::SetSelectedIndex(int index) {
    // Index -1 clears the selection, and an index out of range is ignored without a callback.
    if (index < -1 || index >= Count() || index == selected_)
        return;
    selected_ = index;
    if (onSelect)
        onSelect();
}

void PlainList::Reset() {
    items_.clear();
    selected_ = -1;
}

void PlainField::SetText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    if (onChange)
        onChange();
}
