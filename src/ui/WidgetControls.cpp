#include "WidgetControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

bool CheckBoxAdapter::IsChecked() const {
    return box_.isChecked();
}

void CheckBoxAdapter::SetChecked(bool checked) {
    box_.setChecked(checked);
}

void CheckBoxAdapter::SetMarker(const QString& marker) {
    marker_ = marker;
}

void CheckBoxAdapter::SetExplanation(const QString& text) {
    box_.setToolTip(text);
}

void ChoiceListAdapter::AddItem(const QString& text) {
    const QSignalBlocker blocker(&list_);
    const int before = list_.currentIndex();
    list_.addItem(text);
    // QComboBox selects the first item added by itself; the list keeps no selection instead.
    if (before < 0 && list_.currentIndex() >= 0)
        list_.setCurrentIndex(-1);
}

int ChoiceListAdapter::Count() const {
    return list_.count();
}

int ChoiceListAdapter::SelectedIndex() const {
    return list_.currentIndex();
}

void ChoiceListAdapter::SetSelectedIndex(int index) {
    if (index < -1 || index >= list_.count())
        return; // an index the list does not have leaves the selection as it is
    list_.setCurrentIndex(index);
}

QString TextFieldAdapter::Text() const {
    return field_.text();
}

void TextFieldAdapter::SetText(const QString& text) {
    field_.setText(text);
}
