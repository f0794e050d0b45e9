#include "FileExists.h"

#include <QFile>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

bool IsOrdinaryFile(const QByteArray& folder, const char* name) {
    struct stat info {};
    const QByteArray full = folder + name;
    return stat(full.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

bool MatchesWildcard(const QString& name, const QString& pattern) {
    // Work on code points so that "?" stands for one whole character, also outside the BMP.
    const QList<uint> text = name.toUcs4();
    const QList<uint> pat = pattern.toUcs4();
    qsizetype t = 0;
    qsizetype p = 0;
    qsizetype starP = -1; // position after the last "*" seen
    qsizetype starT = 0;  // where the text stood when that "*" was seen
    while (t < text.size()) {
        if (p < pat.size() && (pat[p] == '?' || (pat[p] != '*' && pat[p] == text[t]))) {
            ++t;
            ++p;
        } else if (p < pat.size() && pat[p] == '*') {
            starP = ++p;
            starT = t;
        } else if (starP >= 0) {
            // Let the last "*" swallow one more character and try again from there.
            p = starP;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == '*') {
        ++p;
    }
    return p == pat.size();
}

bool FileExists(const QString& path) {
    if (path.isEmpty() || path.contains(QChar(0))) {
        return false;
    }
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString pattern = path.mid(slash + 1);
    if (pattern.isEmpty()) {
        return false;
    }
    // The folder keeps its trailing "/", so "/x" looks in "/" and "x" in the current folder.
    const QByteArray folder =
        slash >= 0 ? QFile::encodeName(path.left(slash + 1)) : QByteArrayLiteral("./");
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.constData()));
    if (!dir) {
        return false;
    }
    if (!pattern.contains(QLatin1Char('*')) && !pattern.contains(QLatin1Char('?'))) {
        // No wildcard: one look at that name instead of a walk through the whole folder,
        // which grows by a log file a day.
        return !pattern.startsWith(QLatin1Char('.')) &&
               IsOrdinaryFile(folder, QFile::encodeName(pattern).constData());
    }
    while (const dirent* entry = readdir(dir.get())) {
        if (entry->d_name[0] == '.') {
            continue; // hidden, and the "." and ".." entries
        }
        if (MatchesWildcard(QFile::decodeName(entry->d_name), pattern) &&
            IsOrdinaryFile(folder, entry->d_name)) {
            return true;
        }
    }
    return false;
}
