#include "core/store/OutboxLock.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace cadrel::core {

OutboxLock::OutboxLock(const QString& storePath) {
    const int fd =
        ::open(QFile::encodeName(pathBeside(storePath)).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // A file that cannot be made tells of no other program: the store's own writes say what is wrong.
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_fd = fd;
        return;
    }
    m_takenElsewhere = errno == EWOULDBLOCK;
    ::close(fd);
}

OutboxLock::~OutboxLock() {
    if (m_fd >= 0)
        ::close(m_fd);
}

QString OutboxLock::pathBeside(const QString& storePath) {
    return storePath + QStringLiteral("-outbox.lock");
}

bool OutboxLock::held() const {
    return !m_takenElsewhere;
}

} // namespace cadrel::core
