/*
 * Walks the path one part at a time, keeping a handle on the folder reached so far and a stack of
 * the parts still to go, so every step is an openat, fstatat, mkdirat or readlinkat relative to
 * that handle. A missing part is made and then looked at again. A followed link adds its target's
 * parts to the stack. ".." reopens the parent. Only when the last part was opened as a folder
 * itself does CheckOwnFolder judge it. Every refusal returns an empty handle with a German problem
 * text.
 */
#include "PrivateFolder.h"
#include "SystemErrorText.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr mode_t kPrivateFolder = 0700;
// As the kernel's own limit on links in one path.
constexpr int kMostLinks = 40;
// How often a folder that vanishes or appears while it is being made is looked at again.
constexpr int kMostMakeTries = 4;

// Decoded only for the message text; every system call gets the raw bytes.
QString ShownFolder(const QByteArray& path) {
    return QFile::decodeName(path);
}

// Whether a link may be followed: see the header. folder is the folder it lies in.
bool MayFollow(const struct stat& link, const struct stat& folder) {
    // A link of the user or of root is followed wherever it lies. Any other link only when its
    // folder has no group or other write bit, so one in a folder of mode 1777 is refused.
    if (link.st_uid == geteuid() || link.st_uid == 0)
        return true;
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The path's parts, the first last (so that the next one is taken from the back).
void PushParts(const QByteArray& path, std::vector<QByteArray>& parts) {
    // Empty parts (from "//" or a trailing "/") and "." are dropped, and the rest go in reversed:
    // "a/./b/" gives {b, a}, so parts.back() is "a".
    const QList<QByteArray> split = path.split('/');
    for (auto part = split.crbegin(); part != split.crend(); ++part)
        if (!part->isEmpty() && *part != ".")
            parts.push_back(*part);
}

// The link's target; empty with *error set when it cannot be read.
QByteArray ReadLinkAt(int folder, const QByteArray& name, int* error) {
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = readlinkat(folder, name.constData(), target.data(), size_t(PATH_MAX));
    // A length of PATH_MAX may mean the target was cut off, so it counts as ENAMETOOLONG; a zero
    // length counts as ENOENT.
    if (length <= 0 || length >= PATH_MAX) {
        *error = length < 0 ? errno : length == 0 ? ENOENT : ENAMETOOLONG;
        return {};
    }
    target.truncate(length);
    return target;
}

// The last folder, opened: the user's own, made private, writable.
PrivateFolder CheckOwnFolder(FolderHandle folder, const QByteArray& path) {
    PrivateFolder result;
    struct stat info {};
    if (fstat(folder.Fd(), &info) != 0) {
        result.problem = QStringLiteral("der Ordner „%1“ lässt sich nicht öffnen (%2)")
                             .arg(ShownFolder(path), SystemErrorText(errno));
    } else if (info.st_uid != geteuid()) {
        result.problem =
            QStringLiteral("der Ordner „%1“ gehört einem anderen Benutzer").arg(ShownFolder(path));
    } else if ((info.st_mode & 077) != 0 && fchmod(folder.Fd(), kPrivateFolder) != 0) {
        result.problem = QStringLiteral("der Ordner „%1“ lässt sich nicht für andere sperren (%2)")
                             .arg(ShownFolder(path), SystemErrorText(errno));
    } else if (faccessat(folder.Fd(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
        result.problem = QStringLiteral("in den Ordner „%1“ lässt sich nicht schreiben (%2)")
                             .arg(ShownFolder(path), SystemErrorText(errno));
    } else {
        // The handle is handed out only after all four checks passed.
        result.handle = std::move(folder);
    }
    return result;
}

} // namespace

PrivateFolder OpenPrivateFolder(const QByteArray& path) {
    PrivateFolder result;
    const auto refuse = [&result](QString problem) {
        result.problem = std::move(problem);
        return result;
    };
    const auto cannotOpen = [&](int error) {
        return refuse(QStringLiteral("der Ordner „%1“ lässt sich nicht öffnen (%2)")
                          .arg(ShownFolder(path), SystemErrorText(error)));
    };
    std::vector<QByteArray> parts;
    PushParts(path, parts);
    if (parts.empty())
        return cannotOpen(ENOTDIR);
    // A relative path starts at the current folder.
    FolderHandle current(open(path.startsWith('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!current.Valid())
        return cannotOpen(errno);
    // walked is the path reached so far, kept only for the link's name in a message.
    QByteArray walked = path.startsWith('/') ? QByteArray() : QByteArray(".");
    int links = 0;
    int makeTries = 0;
    bool ownOpened = false; // the last part was opened as a folder of its own
    while (!parts.empty()) {
        const QByteArray name = parts.back();
        parts.pop_back();
        const bool last = parts.empty();
        if (name == "..") {
            current = FolderHandle(openat(current.Fd(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!current.Valid())
                return cannotOpen(errno);
            // Drops the last walked part; with no "/" left it becomes empty.
            walked.truncate(qMax<qsizetype>(0, walked.lastIndexOf('/')));
            ownOpened = false;
            continue;
        }
        const QByteArray here = walked + '/' + name;
        struct stat entry {};
        if (fstatat(current.Fd(), name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return cannotOpen(errno);
            // EEXIST is taken as success, since another process may make the name between the
            // fstatat and here. Either way the name goes back on the stack and is judged by
            // fstatat like any other entry.
            if (mkdirat(current.Fd(), name.constData(), kPrivateFolder) != 0 && errno != EEXIST)
                return refuse(QStringLiteral("der Ordner „%1“ lässt sich nicht anlegen (%2)")
                                  .arg(ShownFolder(path), SystemErrorText(errno)));
            // makeTries is reset each time a part is opened, so each part allows at most
            // kMostMakeTries rounds of vanishing and appearing.
            if (++makeTries > kMostMakeTries)
                return cannotOpen(EAGAIN);
            parts.push_back(name); // looked at again, made by whoever
            continue;
        }
        if (S_ISLNK(entry.st_mode)) {
            if (last)
                return refuse(QStringLiteral("„%1“ ist kein Ordner, sondern eine Verknüpfung; "
                                             "Echolotse folgt ihr nicht (bitte durch einen "
                                             "eigenen Ordner ersetzen)")
                                  .arg(ShownFolder(path)));
            struct stat folder {};
            if (fstat(current.Fd(), &folder) != 0)
                return cannotOpen(errno);
            if (!MayFollow(entry, folder))
                return refuse(QStringLiteral("der Weg zum Ordner „%1“ führt über die "
                                             "Verknüpfung „%2“ eines anderen Benutzers in einem "
                                             "gemeinsamen Ordner")
                                  .arg(ShownFolder(path), ShownFolder(here)));
            if (++links > kMostLinks)
                return cannotOpen(ELOOP);
            int error = 0;
            const QByteArray target = ReadLinkAt(current.Fd(), name, &error);
            if (target.isEmpty())
                return cannotOpen(error);
            // An absolute target restarts from "/"; a relative one goes on from the current
            // handle, the folder that holds the link.
            if (target.startsWith('/')) {
                current = FolderHandle(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!current.Valid())
                    return cannotOpen(errno);
                walked.clear();
            }
            // The target's parts go on top of the stack, so they are walked before the parts that
            // followed the link. last is worked out again for each part, so a link in the middle
            // never counts as the last part.
            PushParts(target, parts);
            continue;
        }
        // Opened without following: a link swapped in since fstatat fails here (ELOOP/ENOTDIR).
        const int flags = (last ? O_RDONLY : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        FolderHandle next(openat(current.Fd(), name.constData(), flags));
        if (!next.Valid())
            return cannotOpen(errno);
        current = std::move(next);
        walked = here;
        makeTries = 0;
        // Set only for the final part; a following ".." clears it again.
        ownOpened = last;
    }
    // A path ending in "..": it names some folder above, never the program's own.
    if (!ownOpened)
        return cannotOpen(ENOTDIR);
    return CheckOwnFolder(std::move(current), path);
}
