/*
 * Replaces a file in one rename. Open checks the target in an opened folder and creates a hidden
 * temporary file with a random name beside it. The caller writes through Device, and Commit
 * flushes the data and renames the temporary over the target. Discard and the destructor remove an
 * unfinished temporary. All file calls are made relative to the folder's descriptor.
 */
#include "OutputFile.h"

#include "common/SystemErrorText.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A new name is drawn only while creation fails with EEXIST; any other error ends the attempts at
// once.
constexpr int kTempAttempts = 64;

// Writes at the device's position with pwrite, so that a writer that seeks back (a PDF's
// cross-reference table) works too; keeps the first failure's errno.
class DescriptorDevice final : public QIODevice {
public:
    explicit DescriptorDevice(int fd) : fd_(fd) {}
    int Error() const { return error_; }
    qint64 size() const override {
        struct stat info {};
        return fstat(fd_, &info) == 0 ? qint64(info.st_size) : 0;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Writes at pos() + done until every byte is out. A write of zero bytes counts as EIO, so the
    // loop cannot spin. After the first failure every later write returns -1 at once, and Commit
    // reads the kept errno.
    qint64 writeData(const char* data, qint64 length) override {
        if (error_ != 0)
            return -1;
        qint64 done = 0;
        while (done < length) {
            const ssize_t n = pwrite(fd_, data + done, size_t(length - done), off_t(pos() + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                error_ = n < 0 ? errno : EIO;
                return -1;
            }
            done += n;
        }
        return done;
    }

private:
    int fd_;
    int error_ = 0;
};

QByteArray TempName() {
    static thread_local std::mt19937 random{std::random_device{}()};
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QByteArray name = ".echolotse-";
    for (int i = 0; i < 8; ++i)
        name += letters[random() % (sizeof letters - 1)];
    return name + ".tmp";
}

} // namespace

OutputFile::OutputFile(QByteArray path, ProgramOwnFiles own) : own_(std::move(own)) {
    // Splits at the last slash: "/tmp/a.pdf" gives "/tmp" and "a.pdf", "/a.pdf" gives "/", and
    // "a.pdf" gives ".".
    const qsizetype slash = path.lastIndexOf('/');
    folder_ = slash < 0    ? QByteArrayLiteral(".")
              : slash == 0 ? QByteArrayLiteral("/")
                           : path.left(slash);
    name_ = path.mid(slash + 1);
}

OutputFile::~OutputFile() {
    Discard();
    if (folderFd_ >= 0)
        close(folderFd_);
}

QString OutputFile::ShownName() const {
    return QFile::decodeName(name_);
}

void OutputFile::Discard() {
    // The device goes before its descriptor is closed, and the fields are reset, so a second call
    // finds nothing left to do.
    device_.reset();
    if (tempFd_ >= 0) {
        close(tempFd_);
        tempFd_ = -1;
    }
    if (!tempName_.isEmpty() && folderFd_ >= 0)
        unlinkat(folderFd_, tempName_.constData(), 0);
    tempName_.clear();
}

QString OutputFile::Open() {
    const QString name = ShownName();
    // refused_ is true when the error concerns the target's name or kind, and false when it comes
    // from the system (the folder won't open, or no temporary can be created).
    refused_ = true;
    if (name_.isEmpty() || name_ == "." || name_ == "..")
        return QStringLiteral("„%1“ nennt keine Datei, nur einen Ordner.")
            .arg(QFile::decodeName(folder_ + '/' + name_));
    folderFd_ = open(folder_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    refused_ = false;
    if (folderFd_ < 0)
        return QStringLiteral("Die Datei „%1“ konnte nicht angelegt werden: der Ordner „%2“ "
                              "lässt sich nicht öffnen (%3).")
            .arg(name, QFile::decodeName(folder_), SystemErrorText(errno));
    refused_ = true;
    if (IsProgramOwnFile(folderFd_, name_, own_))
        return QStringLiteral("„%1“ ist eine Datei des Programms (Protokoll, Strecke, "
                              "Einstellungen oder Sperre); sie wird nicht überschrieben.")
            .arg(name);
    struct stat existing {};
    const bool exists = fstatat(folderFd_, name_.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISLNK(existing.st_mode))
        return QStringLiteral("„%1“ ist eine symbolische Verknüpfung; sie wird weder verfolgt "
                              "noch überschrieben. Bitte einen anderen Namen wählen.")
            .arg(name);
    if (exists && S_ISDIR(existing.st_mode))
        return QStringLiteral("„%1“ ist ein Ordner; bitte einen Dateinamen wählen.").arg(name);
    if (exists && !S_ISREG(existing.st_mode))
        return QStringLiteral("„%1“ ist keine gewöhnliche Datei; sie wird nicht überschrieben.")
            .arg(name);
    refused_ = false;
    int error = EEXIST;
    for (int i = 0; i < kTempAttempts && tempFd_ < 0 && error == EEXIST; ++i) {
        tempName_ = TempName();
        tempFd_ = openat(folderFd_, tempName_.constData(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        error = tempFd_ < 0 ? errno : 0;
    }
    if (tempFd_ < 0) {
        tempName_.clear();
        return QStringLiteral("Die Datei „%1“ konnte nicht angelegt werden: %2.")
            .arg(name, SystemErrorText(error));
    }
    if (exists) // a replaced file keeps who may read it
        fchmod(tempFd_, existing.st_mode & 0777);
    device_ = std::make_unique<DescriptorDevice>(tempFd_);
    device_->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return {};
}

QIODevice& OutputFile::Device() {
    return *device_;
}

QString OutputFile::Commit() {
    const QString name = ShownName();
    if (tempFd_ < 0)
        return QStringLiteral("Die Datei „%1“ ist nicht geöffnet.").arg(name);
    // An error kept by the device comes first. Otherwise the data reaches the disk before the
    // rename, so the name never shows unwritten data.
    int error = static_cast<DescriptorDevice&>(*device_).Error();
    if (error == 0 && fsync(tempFd_) != 0)
        error = errno;
    if (error != 0) {
        Discard();
        return QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden: %2.")
            .arg(name, SystemErrorText(error));
    }
    device_.reset();
    close(tempFd_);
    tempFd_ = -1;
    // renameat replaces whatever is at the name now (even a link planted since Open) and never
    // follows it.
    if (renameat(folderFd_, tempName_.constData(), folderFd_, name_.constData()) != 0) {
        error = errno;
        Discard();
        return QStringLiteral("Die Datei „%1“ konnte nicht gespeichert werden: %2.")
            .arg(name, SystemErrorText(error));
    }
    tempName_.clear();
    // Flushing the folder puts the rename itself on disk.
    fsync(folderFd_);
    return {};
}

QString WriteOutputFile(const QByteArray& path, const QByteArray& bytes,
                        const ProgramOwnFiles& own) {
    OutputFile file(path, own);
    if (QString error = file.Open(); !error.isEmpty())
        return error;
    // The result of write is not read here; any failure is kept by the device and reported by
    // Commit.
    file.Device().write(bytes);
    return file.Commit();
}
