#include "PathLauncher.h"

#include "PathWindow.h"
#include "ScreenFit.h"

PathLauncher::PathLauncher(PathSession& session, std::function<QString()> currentHost,
                           QObject* parent)
    : QObject(parent), session_(session), currentHost_(std::move(currentHost)) {}

PathLauncher::~PathLauncher() {
    delete window_.data(); // before the session it tells
}

void PathLauncher::Open() {
    if (!window_) {
        window_ = new PathWindow(session_);
        // Closed, the window is gone and the session may stop; the next one starts afresh
        // from the session's snapshot.
        window_->setAttribute(Qt::WA_DeleteOnClose);
    }
    window_->SetMeasuredHost(currentHost_());
    BringWindowToFront(*window_);
}

PathWindow* PathLauncher::Window() const {
    return window_.data();
}
