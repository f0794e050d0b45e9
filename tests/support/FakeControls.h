// Test support: fakes of the main window's controls for the monitor's and the settings' tests.
// They raise their notifications synchronously and only on a change, the way
// QCheckBox::toggled, QComboBox::currentIndexChanged and QLineEdit::textChanged do.
#pragma once

#include "common/CheckBoxControl.h"
#include "common/ChoiceList.h"
#include "common/ProfileAccess.h"
#include "common/TextField.h"

#include <QList>
#include <QStringList>
#include <functional>

struct FakeBox : CheckBoxControl {
    bool checked = false;
    QString marker;
    int programmaticSets = 0; // every SetChecked, with or without a change
    int notifications = 0;    // click notifications raised, by code or by a user's click
    std::function<void()> onClick;
    bool IsChecked() const override { return checked; }
    void SetChecked(bool value) override {
        ++programmaticSets;
        if (value == checked)
            return;
        checked = value;
        ++notifications;
        if (onClick)
            onClick();
    }
    QString Marker() const override { return marker; }
    void SetMarker(const QString& value) override { marker = value; }
    QString explanation;
    void SetExplanation(const QString& text) override { explanation = text; }
    // A user's click: the box shows the new state, then notifies.
    void UserClick() {
        checked = !checked;
        ++notifications;
        if (onClick)
            onClick();
    }
};

struct FakeList : ChoiceList {
    QStringList items;
    int selected = -1;
    std::function<void()> onSelect;
    void AddItem(const QString& text) override { items.append(text); }
    int Count() const override { return int(items.size()); }
    int SelectedIndex() const override { return selected; }
    void SetSelectedIndex(int index) override {
        if (index == selected)
            return;
        selected = index;
        if (onSelect)
            onSelect();
    }
};

struct FakeField : TextField {
    QString text = QStringLiteral("(kein)");
    std::function<void()> onChange;
    QString Text() const override { return text; }
    void SetText(const QString& value) override {
        if (value == text)
            return;
        text = value;
        if (onChange)
            onChange();
    }
};

struct RecordingProfile : ProfileAccess {
    QStringList writes; // "section/key=value"
    QString ReadProfileString(const QString&, const QString&, const QString& defaultText,
                              const QString&) override {
        return defaultText;
    }
    void WriteProfileString(const QString& section, const QString& key, const QString& value,
                            const QString&) override {
        writes.append(section + QLatin1Char('/') + key + QLatin1Char('=') + value);
    }
};
