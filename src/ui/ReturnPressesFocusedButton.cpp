#include "ReturnPressesFocusedButton.h"

#include <QKeyEvent>
#include <QPushButton>

namespace {

// Sits on the buttons themselves, so the key never reaches a dialog's own Return handling.
class ReturnKeyFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            modifiers != Qt::NoModifier)
            return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || !button->isEnabled() || !button->hasFocus())
            return false;
        if (!key->isAutoRepeat()) // holding the key down presses once
            button->click();
        return true;
    }
};

} // namespace

void ReturnPressesFocusedButton(QWidget* window) {
    auto* filter = new ReturnKeyFilter(window);
    for (QPushButton* button : window->findChildren<QPushButton*>())
        button->installEventFilter(filter);
}
