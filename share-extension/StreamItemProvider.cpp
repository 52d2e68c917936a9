#include "share-extension/StreamItemProvider.h"

#include <QFile>
#include <QMimeDatabase>
#include <QSocketNotifier>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace cadrel::app {

namespace {

// One read per readiness report: a pipe gives what it holds (at most its 64 KB buffer), a file or a
// device this much, so a large input is read in few turns of the event loop.
constexpr qsizetype chunkSize = 1024 * 1024;

bool isTextFile(const QString& path) {
    return QMimeDatabase().mimeTypeForFile(path).inherits(QStringLiteral("text/plain"));
}

} // namespace

StreamItemProvider::StreamItemProvider(int fd, Ownership ownership, bool offersPlainText, QObject* parent)
    : ShareItemProvider(parent), m_fd(fd), m_ownership(ownership), m_offersPlainText(offersPlainText) {}

StreamItemProvider::~StreamItemProvider() {
    delete m_notifier;
    if (m_ownership == Ownership::owned && m_fd >= 0)
        ::close(m_fd);
}

StreamItemProvider* StreamItemProvider::openFile(const QString& path, QString& problem, QObject* parent) {
    // Not blocking: a named pipe without a writer must not hold the program at open().
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        problem = QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    return new StreamItemProvider(fd, Ownership::owned, isTextFile(path), parent);
}

void StreamItemProvider::loadPlainText(Completion completion) {
    if (m_started || m_fd < 0) {
        completion(std::nullopt);
        return;
    }
    m_started = true;
    m_completion = std::move(completion);
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read);
    connect(m_notifier, &QSocketNotifier::activated, this, &StreamItemProvider::readAvailable);
}

// Called only when the descriptor is readable, so the read returns at once even on a terminal or
// a pipe that is otherwise blocking. One byte past the cap is enough to know the text is too large.
void StreamItemProvider::readAvailable() {
    const qsizetype before = m_content.size();
    const qsizetype wanted = std::min(chunkSize, maxBytes + 1 - before);
    m_content.resize(before + wanted);
    const ssize_t count = ::read(m_fd, m_content.data() + before, wanted);
    m_content.resize(before + std::max<ssize_t>(count, 0));
    if (m_content.size() > maxBytes) {
        m_refusal = Refusal::tooLarge;
        finish(std::nullopt);
    } else if (count == 0) {
        finishRead();
    } else if (count < 0 && errno != EINTR && errno != EAGAIN) {
        finish(std::nullopt);
    } else if (count > 0) {
        emit progressed();
    }
}

void StreamItemProvider::finishRead() {
    std::optional<QString> text = decode(m_content);
    if (!text)
        m_refusal = Refusal::notText;
    finish(std::move(text));
}

void StreamItemProvider::finish(std::optional<QString> text) {
    m_notifier->setEnabled(false);
    m_notifier->deleteLater();
    m_notifier = nullptr;
    m_content = QByteArray();
    if (auto completion = std::exchange(m_completion, {}))
        completion(std::move(text));
}

std::optional<QString> StreamItemProvider::decode(const QByteArray& bytes) {
    // Stateless: a sequence cut off at the end counts as an error instead of waiting for more.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace cadrel::app
