// The measured host as it stands, for the web page: host, measuring on or off, the line's state
// and its sentence, the latest outcome, the loss over the line's window and a number that
// grows with every measurement (the page polls it, the pictures are drawn again when it
// changed). Written on the thread that finishes measurements, read on the web server's
// thread; both take one short lock.
#pragma once

#include "quality/LineState.h"
#include "quality/OutageRule.h"

#include <QDateTime>
#include <QMutex>
#include <QString>

struct StandFigures {
    QString host;
    bool measuring = false;
    LineState state = LineState::Good;
    QString stateText; // the sentence of the tray's tool tip
    bool hasLast = false;
    QDateTime lastTime;
    bool lastOk = false;
    qint32 lastMs = -1;
    QString lastStatus;
    double lossPercent = 0;
    quint64 number = 0; // measurements since the start
    OutageRule rule;    // what makes an outage and a bad stretch, as the live states have it
};

class LiveStand {
public:
    // Any thread.
    StandFigures Figures() const {
        QMutexLocker lock(&mutex_);
        return figures_;
    }
    void Set(const StandFigures& figures) {
        QMutexLocker lock(&mutex_);
        figures_ = figures;
    }

private:
    mutable QMutex mutex_;
    StandFigures figures_;
};
