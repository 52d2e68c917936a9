/*
 * Opens a path for import only if it names a regular file within a size limit, and otherwise says
 * why not in words for the user. The checks run on the open descriptor, not on the path, so the
 * file that was checked is the file that gets read. The descriptor then passes to the returned
 * QFile.
 */
#include "core/transfer/ImportFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cadrel::core {

namespace {

QString notRegular(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("this is a folder, not a file");
    if (S_ISFIFO(mode) || S_ISSOCK(mode))
        return QStringLiteral("this is a pipe, not a file, so it cannot be imported");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("this is a device, not a file, so it cannot be imported");
    return QStringLiteral("this is not a regular file, so it cannot be imported");
}

// A failure of the system's open or stat in words for the user.
QString openFailure(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("the file is no longer there (it may have been moved, renamed or deleted). "
                              "Choose it again where it is now");
    case EACCES:
    case EPERM:
        return QStringLiteral("you do not have permission to read this file. Allow reading it, or copy it "
                              "somewhere you can read it, then import it again");
    default:
        return QStringLiteral("the file could not be opened. Check that it is still there and that you may "
                              "read it, then import it again");
    }
}

} // namespace

std::unique_ptr<QFile> ImportFile::open(const QString& path, qint64 maxBytes, QString* error,
                                        QString* detail) {
    // Returns a null pointer so that each refusal is one return statement; detail becomes empty
    // when there is no system text. On success neither string is touched.
    const auto refuse = [error, detail](const QString& reason, const QString& systemText = {}) {
        if (error)
            *error = reason;
        if (detail)
            *detail = systemText;
        return nullptr;
    };
    const auto refuseErrno = [&refuse](int number) {
        return refuse(openFailure(number), QString::fromLocal8Bit(std::strerror(number)));
    };
    // Non-blocking, so opening a pipe returns at once instead of waiting for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return refuseErrno(errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // close() may change errno, so it is saved first.
        const int number = errno;
        ::close(fd);
        return refuseErrno(number);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return refuse(notRegular(info.st_mode));
    }
    // A file of exactly maxBytes is accepted.
    if (info.st_size > maxBytes) {
        ::close(fd);
        return refuse(
            QStringLiteral("the file is too large to import (the limit is %1)").arg(sizeText(maxBytes)));
    }
    auto file = std::make_unique<QFile>();
    // Once this succeeds the QFile closes the descriptor; if it fails, closing it stays here. The
    // 0 matches no case in openFailure(), which then gives its general sentence.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(openFailure(0), file->errorString());
    }
    return file;
}

QString ImportFile::sizeText(qint64 bytes) {
    constexpr qint64 mb = 1024 * 1024;
    // GB is used only for whole ones: 2048 MB gives 2 GB, while 1536 MB stays 1536 MB. Other sizes
    // are rounded down to a whole MB.
    if (bytes >= 1024 * mb && bytes % (1024 * mb) == 0)
        return QStringLiteral("%1 GB").arg(bytes / (1024 * mb));
    return QStringLiteral("%1 MB").arg(bytes / mb);
}

} // namespace cadrel::core
