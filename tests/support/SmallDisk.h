#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace cadrel::test {

// A file system of its own at `folder` (a small tmpfs; mounting needs root), so a case can fill
// it up or make it read-only under the program, as a full or read-only disk does, or keep it from
// taking new files while the files it holds still take writes. Unmounted, with whatever it holds,
// when it goes.
class SmallDisk {
public:
    // `files`: how many files (and folders) it holds at most (0: as many as its size allows).
    explicit SmallDisk(const QString& folder, int kilobytes = 64, int files = 0) : m_folder(folder) {
        QDir().mkpath(folder);
        m_options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
        if (files > 0)
            m_options += ",nr_inodes=" + QByteArray::number(files);
        m_mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, m_options.constData()) == 0;
    }
    // One another process mounted at `folder`: filled and given room by this one, left mounted.
    struct MountedElsewhere {};
    SmallDisk(const QString& folder, MountedElsewhere) : m_folder(folder) {}
    ~SmallDisk() {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }

    // Writes a filler file until the disk takes no more byte.
    bool fill() {
        const int fd = ::open(QFile::encodeName(filler()).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'f');
        for (;;) {
            const ssize_t written = ::write(fd, block.constData(), size_t(block.size()));
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0 || written < block.size())
                break;
        }
        // Single bytes fill what is left of the last block.
        while (::write(fd, "f", 1) == 1) {
        }
        const bool full = errno == ENOSPC;
        ::close(fd);
        return full;
    }
    void makeRoom() {
        QFile::remove(filler());
        for (int n = 0; n < m_emptyFillers; ++n)
            QFile::remove(filler() + QString::number(n));
        m_emptyFillers = 0;
    }

    // Makes empty files until the disk takes no new one (its `files` all used); the files already
    // there still take writes.
    bool fillFiles() {
        for (;;) {
            const int fd = ::open(QFile::encodeName(filler() + QString::number(m_emptyFillers)).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0)
                return errno == ENOSPC;
            ::close(fd);
            ++m_emptyFillers;
        }
    }

    bool makeReadOnly() {
        return ::mount(nullptr, QFile::encodeName(m_folder).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                       m_options.constData()) == 0;
    }

private:
    QString filler() const { return m_folder + QStringLiteral("/.filler"); }

    QString m_folder;
    QByteArray m_options;
    bool m_mounted = false;
    int m_emptyFillers = 0;
};

} // namespace cadrel::test
