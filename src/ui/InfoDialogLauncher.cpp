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
        connect(dialog_, &QObject::destroyed, this, &InfoDialogLauncher::Closed);
    }
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}
