#include "MessageBoxSink.h"

#include <QMessageBox>

void MessageBoxSink::ShowMessage(const QString& text, MessageIcon icon) {
    const QMessageBox::Icon boxIcon =
        icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::Information;
    // While the window is hidden (at start, or in the tray) the box stands on its own rather
    // than being tied to a window that is not on screen.
    QWidget* parent = parent_ && parent_->isVisible() ? parent_ : nullptr;
    QMessageBox box(boxIcon, QStringLiteral("Echolotse"), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
