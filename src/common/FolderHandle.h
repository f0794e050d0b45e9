// A kept handle on an opened folder: files are then opened relative to it, never by a folder
// name that another user could have swapped since. FilePlaces keeps the user's folders so;
// the ping log and the path day file write through them.
#pragma once

#include <QByteArray>

#include <memory>

class FolderHandle {
public:
    FolderHandle() = default;
    // Takes over fd (closed when the last copy goes); a negative fd makes an empty handle.
    explicit FolderHandle(int fd);

    bool Valid() const { return fd_ != nullptr; }
    // The descriptor, -1 when empty; valid as long as a copy of the handle lives.
    int Fd() const { return fd_ ? *fd_ : -1; }
    // A path that leads to this very folder through the handle (the kernel's
    // /proc/self/fd/<fd>/, whatever the folder's name has become since), for code that takes
    // paths; empty when the handle is empty or /proc does not show it.
    QByteArray ThroughPath() const;

private:
    std::shared_ptr<const int> fd_;
};
