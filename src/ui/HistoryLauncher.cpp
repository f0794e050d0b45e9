/*
 * Creates the history window on demand over the one store held here. It remembers the range and
 * colouring the window reports through ViewChosen, so the next window starts with them. A second
 * Open only turns the open window to the current host. The event filter makes a left double click
 * on the chart call Open.
 */
#include "HistoryLauncher.h"

#include "HistoryWindow.h"
#include "ScreenFit.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

HistoryLauncher::HistoryLauncher(QString folder, std::function<QString()> currentHost,
                                 const Clock& clock, QObject* parent)
    : QObject(parent), store_(folder), folder_(std::move(folder)),
      currentHost_(std::move(currentHost)), clock_(clock) {}

HistoryLauncher::~HistoryLauncher() {
    // chart_ is a QPointer, null once the chart is gone; removing the filter stops a live chart
    // from calling into a destroyed launcher.
    if (chart_)
        chart_->removeEventFilter(this);
    // window_ is null once WA_DeleteOnClose has deleted the window, and deleting null does
    // nothing.
    delete window_.data(); // before the store it reads from
}

void HistoryLauncher::Open() {
    const QString host = currentHost_();
    if (!window_) {
        window_ = new HistoryWindow(store_, folder_, host, clock_);
        // Closed, the window is gone; the store keeps what was read for the next one, and this
        // launcher the range and colouring chosen.
        window_->setAttribute(Qt::WA_DeleteOnClose);
        window_->SetColouring(colouring_);
        // SetRangeDays issues a fresh request, which the window made already in its constructor;
        // an equal range skips that second request.
        if (rangeDays_ != window_->RangeDays())
            window_->SetRangeDays(rangeDays_);
        connect(window_, &HistoryWindow::ViewChosen, this,
                [this](int days, HeatmapColouring colouring) {
                    rangeDays_ = days;
                    colouring_ = colouring;
                });
    } else {
        window_->SetMeasuredHost(host);
    }
    BringWindowToFront(*window_);
}

void HistoryLauncher::OpenOnDoubleClick(QWidget& chart) {
    chart_ = &chart;
    chart.installEventFilter(this);
}

bool HistoryLauncher::eventFilter(QObject* watched, QEvent* event) {
    if (watched == chart_ && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Open();
        // Returning true consumes the double click, so the chart itself never handles it.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

HistoryWindow* HistoryLauncher::Window() const {
    return window_.data();
}
