// The program survives the process's file-size limit: the start calls this once, before any
// file is written.
#pragma once

// Ignores SIGXFSZ, whose default action ends the process when a write reaches the file-size
// limit (ulimit -f). The write then fails with EFBIG and is taken back like any failed write.
void IgnoreFileSizeLimitSignal();
