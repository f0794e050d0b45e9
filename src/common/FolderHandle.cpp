#include "FolderHandle.h"

#include <unistd.h>

FolderHandle::FolderHandle(int fd) {
    if (fd >= 0)
        fd_ = std::shared_ptr<const int>(new int(fd), [](const int* kept) {
            close(*kept);
            delete kept;
        });
}
