/*
 * Sets QT_XCB_NO_MITSHM for QApplication's start when the user has not, and later removes only a
 * value it set itself.
 */
#include "SmallImageTransfer.h"

#include <QByteArray>
#include <QtGlobal>

namespace {
constexpr char kNoSharedMemory[] = "QT_XCB_NO_MITSHM"; // read once, when the display is opened
}

SmallImageTransfer::SmallImageTransfer() {
    if (qEnvironmentVariableIsSet(kNoSharedMemory))
        return;
    setHere_ = qputenv(kNoSharedMemory, QByteArrayLiteral("1"));
}

void SmallImageTransfer::ApplicationMade() {
    if (setHere_)
        qunsetenv(kNoSharedMemory);
    setHere_ = false;
}
