#include "core/models/AtomicFileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

} // namespace

// QSaveFile is not used: it buffers what it is given and, when the buffer's flush inside commit()
// fails (ENOSPC on a full disk), still renames the temporary over the file, so a full disk left an
// empty or cut file in place of a good one and reported success. Here each write's count is
// checked, and so is the sync (where a file system may say it first) and the close.
QString AtomicFileWrite::write(const QString& path, const QByteArray& bytes) {
    QString target = path;
    const QFileInfo standing(path);
    if (standing.isSymLink())
        target = standing.symLinkTarget();
    const QFileInfo info(target);
    const QByteArray stem = QFile::encodeName(info.dir().filePath(QLatin1Char('.') + info.fileName()));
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
    const int folder = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {};
}

QString AtomicFileWrite::failureWords(const QString& path, qsizetype size) {
    const QFileInfo target(path);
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
