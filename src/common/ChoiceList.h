// A drop-down list as the core sees it (the interval list). ui/ implements it over
// QComboBox. Setting the selection by code raises the selection notification synchronously.
#pragma once

#include <QString>

class ChoiceList {
public:
    virtual ~ChoiceList() = default;
    virtual void AddItem(const QString& text) = 0;
    virtual int Count() const = 0;
    // -1 while nothing is selected.
    virtual int SelectedIndex() const = 0;
    virtual void SetSelectedIndex(int index) = 0;
};
