// Process signals (SIGTERM, SIGINT, SIGHUP) as ordinary notifications on the thread that made
// the watcher: the handler only writes the signal's number into a pipe (async-signal-safe), a
// socket notifier reads it in the event loop, and the program reacts there as it chooses (the
// window program ends as "Beenden" does). One watcher per process; the program's entry makes
// it before the event loop runs and keeps it to the end.
#pragma once

#include <QList>
#include <QObject>

class QSocketNotifier;

class SignalWatcher final : public QObject {
    Q_OBJECT
public:
    // Catches the given signals from now on. What arrives before the event loop gets to it is
    // folded: each kind of signal is reported once, in the order of signalNumbers (name the
    // signal that ends the program first, so that it is never queued behind others). A signal
    // of keepIgnored that the process was started with ignored stays ignored (SIGHUP under
    // nohup: the user asked to outlive the terminal).
    explicit SignalWatcher(const QList<int>& signalNumbers, const QList<int>& keepIgnored = {},
                           QObject* parent = nullptr);
    // Restores the default action of the signals it caught.
    ~SignalWatcher() override;

    // False when the pipe or a handler could not be set up (the signals then act as by default).
    bool IsWatching() const { return notifier_ != nullptr; }

signals:
    void Received(int signalNumber);

private:
    void Drain();

    QList<int> signals_;
    QSocketNotifier* notifier_ = nullptr;
};
