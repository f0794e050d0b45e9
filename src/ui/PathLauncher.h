// Opens the "Strecke" window: from the tray menu's "Strecke…" and by Ctrl+T in the main window.
// At most one window at a time; a second open brings it to the front. Window's thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class PathSession;
class PathWindow;

class PathLauncher final : public QObject {
    Q_OBJECT
public:
    // The session must outlive the launcher; currentHost gives the host measured now.
    PathLauncher(PathSession& session, std::function<QString()> currentHost,
                 QObject* parent = nullptr);
    ~PathLauncher() override;

    void Open();
    PathWindow* Window() const;

private:
    PathSession& session_;
    std::function<QString()> currentHost_;
    QPointer<PathWindow> window_;
};
