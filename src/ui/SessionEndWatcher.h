// The end of the desktop session as the program sees it. The session manager's save requests
// (checkpoints as well as the save before a logout) only ask the program to store its data,
// which it has done already; the real end, the manager's Die, reaches Qt as a quit of the
// application. The watcher reports that quit before Qt starts closing windows, so that the main
// window can close with the session's reason. Application owns one; window thread only.
#pragma once

#include <QObject>

class SessionEndWatcher final : public QObject {
    Q_OBJECT
public:
    // Watches the running application object (QCoreApplication::instance()).
    explicit SessionEndWatcher(QObject* parent = nullptr);

signals:
    // The application was asked to quit: the session ends.
    void SessionEnding();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
