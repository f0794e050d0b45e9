// One running program per folder: the first start listens on a local socket named after its
// folder; a second start from the same folder asks it to show its window and then ends.
// main() uses it; the socket is closed when the main window unloads, so a process on its way
// out (an info dialog still open) no longer answers and a new start runs normally.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

class SingleInstance final : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket name for a folder: short, the same for the same folder and user.
    static QString ServerName(const QString& folder);

    // True when this process is the one to run: no other answered, and this one now listens
    // (a stale name from a crashed process is removed first). False when a running process
    // from the same folder took the request to show its window.
    bool BecomePrimary();
    // Stops answering.
    void Close();
    bool IsListening() const;

signals:
    // Another start of the program asked for the window.
    void ShowRequested();

private:
    void ReadRequest();

    QString name_;
    QLocalServer* server_ = nullptr;
};
