// The core's control interfaces over real widgets: the on/off and autostart boxes, the
// interval list and the host field. Form1 owns one of each; the core calls them.
#pragma once

#include "common/CheckBoxControl.h"
#include "common/ChoiceList.h"
#include "common/TextField.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

// Setting the state by code raises QCheckBox::toggled synchronously, on a change only: that
// signal is the box's click notification, for the user's clicks and for code alike.
class CheckBoxAdapter final : public CheckBoxControl {
public:
    explicit CheckBoxAdapter(QCheckBox& box) : box_(box) {}
    bool IsChecked() const override;
    void SetChecked(bool checked) override;
    QString Marker() const override { return marker_; }
    void SetMarker(const QString& marker) override;
    void SetExplanation(const QString& text) override;

private:
    QCheckBox& box_;
    QString marker_;
};

// Items are added with signals blocked and the selection stays at -1 until it is set, so
// that the first selection by code raises exactly one currentIndexChanged, for index 0 too.
class ChoiceListAdapter final : public ChoiceList {
public:
    explicit ChoiceListAdapter(QComboBox& list) : list_(list) {}
    void AddItem(const QString& text) override;
    int Count() const override;
    int SelectedIndex() const override;
    void SetSelectedIndex(int index) override;

private:
    QComboBox& list_;
};

// Setting the text by code raises QLineEdit::textChanged, the field's change notification.
class TextFieldAdapter final : public TextField {
public:
    explicit TextFieldAdapter(QLineEdit& field) : field_(field) {}
    QString Text() const override;
    void SetText(const QString& text) override;

private:
    QLineEdit& field_;
};
