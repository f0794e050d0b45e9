// Opens the "Strecke" window: from the tray menu's "Strecke…" and by Ctrl+T in the main window.
// At most one window at a time; a second open brings it to the front. Window's thread only.
#pragma once

#include <QObject>
#include <QPointer>

class PathSession;
class PathWindow;

class PathLauncher final : public QObject {
    Q_OBJECT
public:
    // The session must outlive the launcher.
    explicit PathLauncher(PathSession& session, QObject* parent = nullptr);
    ~PathLauncher() override;

    void Open();
    PathWindow* Window() const;

private:
    PathSession& session_;
    QPointer<PathWindow> window_;
};
