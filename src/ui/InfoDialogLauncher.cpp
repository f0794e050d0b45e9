#include "InfoDialogLauncher.h"

#include "InfoFormFreeware.h"

InfoDialogLauncher::InfoDialogLauncher(DocumentOpener& opener, const Clock& clock, QObject* parent)
    : QObject(parent), opener_(opener), clock_(clock) {}

InfoDialogLauncher::~InfoDialogLauncher() {
    // The dialog uses the opener and the clock: it must not outlive them.
    if (dialog_) {
        disconnect(dialog_, nullptr, this, nullptr);
        delete dialog_.data();
    }
}

void InfoDialogLauncher::ShowInfoDialog() {
    if (!dialog_) {
        dialog_ = new InfoFormFreeware(opener_, clock_);
        // A widget announces its destruction before QPointer lets go of it: forget the
        // dialog first, so that IsOpen() is already false for the receivers of Closed().
        connect(dialog_, &QObject::destroyed, this, [this] {
            dialog_.clear();
            emit Closed();
        });
    }
    ShowInFront();
}

void InfoDialogLauncher::ShowInFront() {
    if (!dialog_)
        return;
    // show() leaves a minimised window iconic: take the minimised state away first.
    dialog_->setWindowState(dialog_->windowState() & ~Qt::WindowMinimized);
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}
