/*
 * Registers the web resources once: the function-local static's initialiser runs a single time,
 * even across threads.
 */
#include "WebResources.h"

#include <QtGlobal>

static void RegisterWebResources() {
    Q_INIT_RESOURCE(web);
}

void EnsureWebResources() {
    static const bool registered = (RegisterWebResources(), true);
    Q_UNUSED(registered);
}
