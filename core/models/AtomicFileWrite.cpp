#include "core/models/AtomicFileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStorageInfo>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace cadrel::core {

namespace {

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t done = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            if (done == 0)
                errno = ENOSPC;
            return false;
        }
        written += done;
    }
    return true;
}

// As many links in a row as the kernel itself follows before it gives up (ELOOP).
constexpr int mostLinks = 40;

// Why the file at the end of a path's links was not found.
enum class LinksFail { none, loop, tooMany };

// The file at the end of path's links, each relative link read from its own folder; nothing when
// the links go round in a loop or further than the kernel would follow them (`why` says which).
// Replacing the last link instead would cut the chain and leave the file it leads to with its old
// bytes.
std::optional<QString> fileAtTheEnd(const QString& path, LinksFail* why = nullptr) {
    QString current = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path;
    std::vector<char> target(PATH_MAX);
    // The links met so far, by device and inode: a path met again by another spelling is a loop.
    std::set<std::pair<dev_t, ino_t>> met;
    for (int links = 0;; ++links) {
        const QByteArray encoded = QFile::encodeName(current);
        struct stat standing {};
        if (::lstat(encoded.constData(), &standing) != 0 || !S_ISLNK(standing.st_mode))
            return current;
        const bool again = !met.emplace(standing.st_dev, standing.st_ino).second;
        if (again || links == mostLinks) {
            if (why)
                *why = again ? LinksFail::loop : LinksFail::tooMany;
            return std::nullopt;
        }
        const ssize_t length = ::readlink(encoded.constData(), target.data(), target.size());
        if (length < 0 || size_t(length) >= target.size())
            return current;
        const QString next = QFile::decodeName(QByteArray(target.data(), qsizetype(length)));
        // Joined as written, not cleaned: ".." after a folder that is itself a link goes where the
        // kernel goes, to that folder's real parent.
        current = QDir::isAbsolutePath(next) ? next : current.left(current.lastIndexOf(QLatin1Char('/')) + 1) + next;
    }
}

} // namespace

// QSaveFile is not used: it buffers what it is given and, when the buffer's flush inside commit()
// fails (ENOSPC on a full disk), still renames the temporary over the file, so a full disk left an
// empty or cut file in place of a good one and reported success. Here each write's count is
// checked, and so is the sync (where a file system may say it first) and the close.
QString AtomicFileWrite::write(const QString& path, const QByteArray& bytes) {
    const std::optional<QString> end = fileAtTheEnd(path);
    if (!end)
        return systemReason(ELOOP);
    const QString& target = *end;
    const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
    const QString folderPath = slash > 0 ? target.left(slash) : QStringLiteral("/");
    const QByteArray stem = QFile::encodeName(folderPath + QLatin1String("/.") + target.mid(slash + 1));
    // Created as any new file is (the user's umask applies); a file replaced keeps its permissions.
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = stem + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return systemReason(errno);
    }
    if (fd < 0)
        return systemReason(EEXIST);
    struct stat old {};
    const bool replacing = ::stat(QFile::encodeName(target).constData(), &old) == 0;
    int failure = 0;
    if ((replacing && ::fchmod(fd, old.st_mode & 07777) != 0) || !writeAll(fd, bytes) || ::fsync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && failure == 0 && errno != EINTR)
        failure = errno;
    if (failure == 0 && ::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(temporary.constData());
        return systemReason(failure);
    }
    // The rename itself reaches the disk with its folder; a folder that cannot be synced (some
    // file systems refuse) still holds the new file.
    const int folder = ::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {};
}

QString AtomicFileWrite::failureWords(const QString& path, qsizetype size) {
    // The disk and folder that refused are those of the file written, not of a link leading there.
    LinksFail why = LinksFail::none;
    const std::optional<QString> end = fileAtTheEnd(path, &why);
    if (!end)
        return why == LinksFail::loop ? QStringLiteral("its links lead round in a loop")
                                      : QStringLiteral("it is reached through more than %1 links in a row").arg(mostLinks);
    const QFileInfo target(*end);
    if (target.isDir())
        return QStringLiteral("a folder of that name is there");
    const QFileInfo folder(target.absolutePath());
    if (folder.exists() && !folder.isDir())
        return QStringLiteral("a file stands where its folder should be");
    if (!folder.isDir())
        return QStringLiteral("the folder does not exist");
    const QStorageInfo disk(folder.absoluteFilePath());
    if (disk.isValid() && disk.isReadOnly())
        return QStringLiteral("the disk is read-only");
    if (!folder.isWritable() || (target.exists() && !target.isWritable()))
        return QStringLiteral("you are not allowed to write there");
    // A file system with no size of its own (sysfs, procfs) is not full: it takes no files at all.
    if (disk.isValid() && disk.bytesTotal() > 0 && disk.bytesAvailable() < size)
        return QStringLiteral("the disk is full");
    return QStringLiteral("the file could not be saved there");
}

} // namespace cadrel::core
