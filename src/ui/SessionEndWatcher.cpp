#include "SessionEndWatcher.h"

#include <QCoreApplication>
#include <QEvent>

SessionEndWatcher::SessionEndWatcher(QObject* parent) : QObject(parent) {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool SessionEndWatcher::eventFilter(QObject* watched, QEvent* event) {
    // Let the quit go on afterwards: Qt then closes what is left and ends the event loop.
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance())
        emit SessionEnding();
    return false;
}
