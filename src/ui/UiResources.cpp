/*
 * Registers the resources once, on the first call, through a function-local static.
 */
#include "UiResources.h"

#include <QtGlobal>

static void RegisterUiResources() {
    Q_INIT_RESOURCE(echolotse);
}

void EnsureUiResources() {
    static const bool registered = (RegisterUiResources(), true);
    Q_UNUSED(registered);
}
