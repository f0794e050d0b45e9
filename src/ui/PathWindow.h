// The window "Strecke – <host>": the path to the host hop by hop as the program's path session
// measures it. The verdict on top, the host and the address traced to, the text of a round that
// could not be made, the hops' table and timeline, the route changes and earlier routes, and
// how many rounds since when. While it is shown the session measures (the window tells it when
// it opens and closes); every round's snapshot arrives through the session's Changed. It opens
// within the screen's free area at any scale (its contents scroll where they must); Escape
// closes it. Window's thread only.
#pragma once

#include "path/PathSnapshot.h"

#include <QPointer>
#include <QWidget>

class PathSession;
class PathView;
class QLabel;

class PathWindow final : public QWidget {
    Q_OBJECT
public:
    // The session must outlive the window or say so by its destruction (it is watched).
    explicit PathWindow(PathSession& session, QWidget* parent = nullptr);
    ~PathWindow() override;

    // Shows the snapshot: title, host line, the view, the rounds line. A round's problem text
    // stays until a later round arrives or the host changes.
    void ShowSnapshot(const PathSnapshot& snapshot);
    void ShowProblem(const QString& text);
    // The host measured now: the title and host line name it until a snapshot names its own.
    void SetMeasuredHost(const QString& host);

    PathView& View() const { return *view_; }
    QLabel* HostLine() const { return hostLine_; }
    QLabel* ProblemLine() const { return problem_; }
    QLabel* RoundsLine() const { return rounds_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void TellSession(bool open);

    QPointer<PathSession> session_;
    PathView* view_ = nullptr;
    QLabel* hostLine_ = nullptr;
    QLabel* problem_ = nullptr;
    QLabel* rounds_ = nullptr;
    QString host_;
    PathSnapshot shown_;
    int shownRounds_ = 0;
    int problemRounds_ = -1; // the rounds shown when the problem came
    bool toldOpen_ = false;
    bool fitted_ = false;
};
