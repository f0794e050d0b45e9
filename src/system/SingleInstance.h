// One running program per folder. The folder itself decides, never the environment: the first
// start takes the folder's lock (FolderLock) and answers on a socket only its own user reaches
// (InstanceChannel); a later start from the same folder finds the lock taken and, as the
// window program, asks the running one to show its window and ends; a program without a
// window only learns that it must not run. Made by the program's entry before anything else,
// kept until the main window unloads; the window's thread.
#pragma once

#include "FolderLock.h"
#include "InstanceChannel.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class Start {
        Primary,     // this process runs: it holds the folder
        Forwarded,   // the running program of this folder took the request to show its window
        Unreachable, // a program runs in this folder but could not be asked: do not run either
        Refused,     // no lock can be taken in this folder: do not run, Message() says why
    };

    // folder: the program's folder as bytes, ending in "/".
    explicit SingleInstance(QByteArray folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The window program's start: becomes the one that runs, or asks the one that runs to show
    // its window. A program that is still starting gets waitMs to begin answering.
    Start BecomePrimaryOrForward(int waitMs = 3000);
    // A start without a window: takes the folder or not, answers nobody, asks nobody. A folder
    // where no lock can be taken (another user's lock file in a shared folder) is refused
    // too: without the lock a second program could write the same files.
    bool BecomePrimary();

    // Stops answering and gives the folder free (the main window has unloaded).
    void Close();
    bool HoldsFolder() const { return lock_.IsHeld(); }
    bool IsListening() const { return listener_.IsListening(); }
    QByteArray ListenAddress() const { return listener_.Address(); }
    // The pid of the program that holds the folder, as its note says (0: unknown).
    qint64 HolderPid() const { return holderPid_; }
    // One line for stderr: why this start does not run, or why it runs without the guard.
    QString Message() const { return message_; }

signals:
    // Another start of the program from this folder asked for the window.
    void ShowRequested();

private:
    void TakeNote(const QByteArray& note);

    FolderLock lock_;
    InstanceListener listener_;
    QByteArray folder_;
    QByteArray holderAddress_;
    qint64 holderPid_ = 0;
    QString message_;
    FolderLock::State lastTry_ = FolderLock::State::Unavailable;
};
