// Puts a top-level window at the place its outer size gives, against the window manager's own
// placement. The frame is unknown before the window manager has taken the window in, and it may
// move the window itself after that; so the place is checked for a while after the first show,
// on every move and resize the window manager reports and on a short beat, and the window is
// moved back until it has stood at its place for a quiet spell. The info dialog uses it once,
// at its first show; afterwards the user may move the window freely. Window thread only.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QTimer>

#include <functional>

class QWidget;

class SettledPlacement final : public QObject {
    Q_OBJECT
public:
    // Where the frame's top left corner belongs, given the window's outer size (frame included).
    using Target = std::function<QPoint(const QSize& outerSize)>;

    SettledPlacement(QWidget& window, Target target);

    // Places the window now (with its client size if the frame is not known yet) and keeps it
    // there until the window manager has settled. Call it from the first show.
    void Start();
    // Whether the window stood at its place for the quiet spell (or the watch gave up).
    bool Settled() const { return !watching_; }

signals:
    // The watch has ended; Settled() is true.
    void Finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Check();
    // Asks for the frame at wanted; actual is where it stands after the last request.
    void Request(const QPoint& wanted, const QPoint& actual);
    void Stop();

    QWidget& window_;
    Target target_;
    QTimer beat_;
    QElapsedTimer sinceStart_;
    QElapsedTimer sinceInPlace_; // valid while the window stands at its place
    bool watching_ = false;
    bool requested_ = false;         // a request has been made
    QPoint lastRequest_;             // the frame position last asked for
    bool movedSinceRequest_ = false; // the window system has answered it with a move
    QElapsedTimer sinceRequest_;
};
