/*
 * Keeps writes past the file-size limit from ending the process.
 */
#include "FileSizeLimitSignal.h"

#include <csignal>

void IgnoreFileSizeLimitSignal() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGXFSZ, &action, nullptr);
}
