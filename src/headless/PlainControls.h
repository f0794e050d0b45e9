// The on/off box, the interval list and the host field without a window: the same
// notifications, raised synchronously on a change, so that the monitor and the settings
// loader work headless exactly as with the window.
#pragma once

#include "common/CheckBoxControl.h"
#include "common/ChoiceList.h"
#include "common/TextField.h"

#include <QStringList>

#include <functional>

class PlainBox final : public CheckBoxControl {
public:
    std::function<void()> onClick;
    bool IsChecked() const override { return checked_; }
    void SetChecked(bool checked) override;
    QString Marker() const override { return marker_; }
    void SetMarker(const QString& marker) override { marker_ = marker; }

private:
    bool checked_ = false;
    QString marker_;
};

class PlainList final : public ChoiceList {
public:
    std::function<void()> onSelect;
    void AddItem(const QString& text) override { items_.append(text); }
    int Count() const override { return int(items_.size()); }
    int SelectedIndex() const override { return selected_; }
    void SetSelectedIndex(int index) override;
    // Empty and without a selection again, as before the first load; raises nothing.
    void Reset();

private:
    QStringList items_;
    int selected_ = -1;
};

class PlainField final : public TextField {
public:
    std::function<void()> onChange;
    QString Text() const override { return text_; }
    void SetText(const QString& text) override;

private:
    QString text_ = QStringLiteral("(kein)");
};
