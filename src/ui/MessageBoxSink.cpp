#include "MessageBoxSink.h"

#include <QMessageBox>

void MessageBoxSink::ShowMessage(const QString& text, MessageIcon icon) {
    const QMessageBox::Icon boxIcon =
        icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::Information;
    QMessageBox box(boxIcon, QStringLiteral("Echolotse"), text, QMessageBox::Ok, parent_);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
