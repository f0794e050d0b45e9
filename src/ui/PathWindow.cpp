#include "PathWindow.h"

#include "PathTexts.h"
#include "PathView.h"
#include "ScreenFit.h"
#include "path/PathSession.h"

#include <QHideEvent>
#include <QLabel>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr QSize kPreferredSize{760, 640};
const QColor kProblemRed(180, 0, 0);
} // namespace

PathWindow::PathWindow(PathSession& session, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(&session) {
    // Everything lives in a scroll area, so that a scaled screen smaller than the window's
    // contents still reaches all of them.
    auto* content = new QWidget;
    view_ = new PathView(content);
    hostLine_ = new QLabel(content);
    hostLine_->setTextFormat(Qt::PlainText);
    hostLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    problem_ = new QLabel(content);
    problem_->setTextFormat(Qt::PlainText);
    problem_->setWordWrap(true);
    QPalette red = problem_->palette();
    red.setColor(QPalette::WindowText, kProblemRed);
    problem_->setPalette(red);
    problem_->hide();
    view_->AddBelowVerdict(problem_);
    view_->AddBelowVerdict(hostLine_);
    rounds_ = new QLabel(content);
    rounds_->setTextFormat(Qt::PlainText);

    auto* layout = new QVBoxLayout(content);
    layout->addWidget(view_, 1);
    layout->addWidget(rounds_);
    auto* outer = new QScrollArea(this);
    outer->setWidget(content);
    outer->setWidgetResizable(true);
    outer->setFrameShape(QFrame::NoFrame);
    outer->setFocusPolicy(Qt::NoFocus); // no Tab stop of its own: its controls are the stops
    auto* windowLayout = new QVBoxLayout(this);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    windowLayout->addWidget(outer);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    connect(&session, &PathSession::Changed, this, &PathWindow::ShowSnapshot);
    connect(&session, &PathSession::Problem, this, &PathWindow::ShowProblem);

    resize(kPreferredSize);
    ShowSnapshot(session.Snapshot());
}

PathWindow::~PathWindow() {
    TellSession(false);
}

void PathWindow::ShowSnapshot(const PathSnapshot& snapshot) {
    if (snapshot.host != host_ || snapshot.rounds > problemRounds_) {
        problem_->clear();
        problem_->hide();
        problemRounds_ = -1;
    }
    if (!snapshot.host.isEmpty())
        host_ = snapshot.host;
    shown_ = snapshot;
    setWindowTitle(QStringLiteral("Strecke – %1").arg(host_));
    hostLine_->setText(snapshot.targetText.isEmpty()
                           ? QStringLiteral("Host: %1").arg(host_)
                           : QStringLiteral("Host: %1 · Ziel: %2").arg(host_, snapshot.targetText));
    view_->ShowSnapshot(snapshot);
    rounds_->setText(RoundsText(snapshot));
    shownRounds_ = snapshot.rounds;
}

void PathWindow::SetMeasuredHost(const QString& host) {
    if (host == host_)
        return;
    host_ = host;
    // The figures of another host's path are no longer shown.
    PathSnapshot empty;
    empty.host = host;
    ShowSnapshot(shown_.host == host ? shown_ : empty);
}

void PathWindow::ShowProblem(const QString& text) {
    problem_->setText(text);
    problem_->setVisible(!text.isEmpty());
    problemRounds_ = shownRounds_;
}

void PathWindow::TellSession(bool open) {
    if (toldOpen_ == open || !session_)
        return;
    toldOpen_ = open;
    session_->SetWindowOpen(open);
}

void PathWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    TellSession(true);
    if (!fitted_) {
        fitted_ = true;
        FitWindowToScreen(*this);
        // Once the window manager has put its frame around the window, fit again with it.
        QTimer::singleShot(300, this, [this] { FitWindowToScreen(*this); });
    }
}

void PathWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hidden with the rest of the program's windows (minimised) it still shows the path when
    // brought back; only a closed window lets the session stop.
    if (!event->spontaneous())
        TellSession(false);
}
