#include "AccessibleNames.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

namespace {

// "&Mail an ..." is read "Mail an ...": the access key's marker is no word ("&&" is one "&").
QString WithoutAccessKeyMarker(const QString& text) {
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return plain;
}

// The text the user sees on the control itself; empty for a picture or an input field.
QString VisibleText(const QWidget* widget) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return WithoutAccessKeyMarker(button->text());
    if (const auto* box = qobject_cast<const QGroupBox*>(widget))
        return WithoutAccessKeyMarker(box->title());
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    return {};
}

} // namespace

void GiveAccessibleNames(QWidget* window) {
    for (QLabel* label : window->findChildren<QLabel*>()) {
        QWidget* field = label->buddy();
        if (field && field->accessibleName().isEmpty())
            field->setAccessibleName(WithoutAccessKeyMarker(label->text()).trimmed());
    }
    // A control with visible text is named by it already, and follows it when it changes
    // (the status bar's panels); only the pictures need their tool tip as name.
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->accessibleName().isEmpty() && VisibleText(widget).trimmed().isEmpty() &&
            !widget->toolTip().isEmpty())
            widget->setAccessibleName(widget->toolTip());
    }
}
