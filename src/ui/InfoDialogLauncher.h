// ShowInfoDialog: the main window's Info button shows the about box, one at a time. The
// launcher reports when the dialog is gone, so the program can end once its main window is
// unloaded and no dialog is left. Keep it alive as long as the program runs.
#pragma once

#include "InfoFormFreeware.h"
#include "common/Clock.h"
#include "system/DocumentOpener.h"

#include <QObject>
#include <QPointer>

class InfoDialogLauncher final : public QObject {
    Q_OBJECT
public:
    InfoDialogLauncher(DocumentOpener& opener, const Clock& clock, QObject* parent = nullptr);
    // Closes a dialog that is still open.
    ~InfoDialogLauncher() override;

    // Builds and shows the dialog, not modal and without owner; when one is open already, it
    // is brought to the front as it is.
    void ShowInfoDialog();
    // Shows the open dialog normal (not minimised) and in front; nothing when none is open.
    void ShowInFront();
    bool IsOpen() const { return !dialog_.isNull(); }
    // The open dialog, or nullptr.
    InfoFormFreeware* Dialog() const { return dialog_.data(); }

signals:
    // The dialog was closed and destroyed (IsOpen() is already false).
    void Closed();

private:
    DocumentOpener& opener_;
    const Clock& clock_;
    QPointer<InfoFormFreeware> dialog_;
};
