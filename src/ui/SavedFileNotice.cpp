/*
 * Opens a window-modal message box that does not block and reports how a save went. A failure
 * gives a warning with the error text. A success gives the cleaned native path and an "Öffnen"
 * button that hands the path to the opener. The box deletes itself when closed.
 */
#include "SavedFileNotice.h"

#include "system/DocumentOpener.h"

#include <QDir>
#include <QMessageBox>
#include <QPushButton>

QMessageBox* ShowSaveOutcome(QWidget* parent, const QString& path, const QString& error,
                             DocumentOpener& opener) {
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Echolotse"));
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::WindowModal);
    if (!error.isEmpty()) {
        box->setIcon(QMessageBox::Warning);
        box->setText(error);
        box->addButton(QMessageBox::Ok);
    } else {
        const QString shown = QDir::toNativeSeparators(QDir::cleanPath(path));
        box->setIcon(QMessageBox::Information);
        box->setText(QStringLiteral("Gespeichert in:\n%1").arg(shown));
        QPushButton* open = box->addButton(QStringLiteral("Öffnen"), QMessageBox::AcceptRole);
        open->setAccessibleName(QStringLiteral("Gespeicherte Datei öffnen"));
        box->addButton(QMessageBox::Ok);
        box->setDefaultButton(QMessageBox::Ok);
        // The lambda holds opener by reference, so opener must outlive the box. It passes on the
        // path as given, not the cleaned text shown.
        QObject::connect(open, &QPushButton::clicked, box,
                         [&opener, path] { opener.OpenDocument(path); });
    }
    box->open();
    return box;
}
