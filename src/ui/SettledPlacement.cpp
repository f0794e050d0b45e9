#include "SettledPlacement.h"

#include <QEvent>
#include <QMargins>
#include <QRect>
#include <QWidget>
#include <QWindow>

#include <cstdlib>

namespace {
constexpr int kBeatMs = 40;           // ms between looks while watching
constexpr int kQuietMs = 600;         // ms at the place, frame known, before the watch ends
constexpr int kNoFrameMs = 1500;      // ms after which a window without a frame counts as framed
constexpr int kAnswerWaitMs = 300;    // ms to wait for the window system's answer to a move
constexpr int kLongestWatchMs = 8000; // ms; a window manager that keeps moving it wins then

// The window with its frame as the window system has it now. The platform window refreshes its
// frame margins when asked (the window manager sets them after mapping and may change them);
// the widget's own frame geometry keeps older margins until it next asks.
QRect FrameGeometry(const QWidget& window) {
    if (const QWindow* handle = window.windowHandle())
        return handle->frameGeometry();
    return window.frameGeometry();
}
} // namespace

SettledPlacement::SettledPlacement(QWidget& window, Target target)
    : QObject(&window), window_(window), target_(std::move(target)) {
    beat_.setInterval(kBeatMs);
    connect(&beat_, &QTimer::timeout, this, &SettledPlacement::Check);
}

void SettledPlacement::Start() {
    window_.move(target_(FrameGeometry(window_).size()));
    watching_ = true;
    sinceStart_.start();
    sinceInPlace_.invalidate();
    window_.installEventFilter(this);
    beat_.start();
}

bool SettledPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && watching_) {
        switch (event->type()) {
        case QEvent::Move:
            movedSinceRequest_ = true;
            QTimer::singleShot(0, this, &SettledPlacement::Check);
            break;
        case QEvent::Resize:
        case QEvent::Show:
            // Look once the window manager's configure events of this round have arrived.
            QTimer::singleShot(0, this, &SettledPlacement::Check);
            break;
        default:
            break;
        }
    }
    return false;
}

void SettledPlacement::Check() {
    if (!watching_)
        return;
    if (sinceStart_.elapsed() > kLongestWatchMs || !window_.isVisible()) {
        Stop();
        return;
    }
    const QRect frame = FrameGeometry(window_);
    const bool framed = frame.size() != window_.size() || sinceStart_.elapsed() > kNoFrameMs;
    const QPoint wanted = target_(frame.size());
    if (frame.topLeft() != wanted) {
        sinceInPlace_.invalidate();
        // Wait for the answer to the last request: a move, or a while without one (a request
        // to where the window system believes the window stands already changes nothing).
        if (requested_ && !movedSinceRequest_ && sinceRequest_.elapsed() < kAnswerWaitMs)
            return;
        Request(wanted, frame.topLeft());
        return;
    }
    if (!framed) {
        sinceInPlace_.invalidate();
        return;
    }
    if (!sinceInPlace_.isValid())
        sinceInPlace_.start();
    else if (sinceInPlace_.elapsed() >= kQuietMs)
        Stop();
}

void SettledPlacement::Request(const QPoint& wanted, const QPoint& actual) {
    // Qt does not always translate a frame position into the window's own position with the
    // frame's margins (the window's gravity is fixed when it is created), so a request may land
    // off by the frame's margins. Correct the next request by how far the last one landed from
    // its place; an offset larger than the frame is the window manager's own placement instead.
    QPoint request = wanted;
    if (requested_) {
        const QPoint corrected = lastRequest_ + (wanted - actual);
        const QMargins margins =
            window_.windowHandle() ? window_.windowHandle()->frameMargins() : QMargins();
        const QPoint offset = corrected - wanted;
        if (std::abs(offset.x()) <= margins.left() + margins.right() &&
            std::abs(offset.y()) <= margins.top() + margins.bottom())
            request = corrected;
    }
    requested_ = true;
    lastRequest_ = request;
    movedSinceRequest_ = false;
    sinceRequest_.start();
    // Ask the window itself, with its frame margins just refreshed (see FrameGeometry), not the
    // widget: the widget skips a move to where it believes it stands already.
    if (QWindow* handle = window_.windowHandle())
        handle->setFramePosition(request);
    else
        window_.move(request);
}

void SettledPlacement::Stop() {
    watching_ = false;
    beat_.stop();
    window_.removeEventFilter(this);
    emit Finished();
}
