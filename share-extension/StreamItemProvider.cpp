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
    const qsizetype wanted = std::min(chunkSize, maxBytes + 1 - m_bytes);
    m_chunk.resize(wanted);
    const ssize_t count = ::read(m_fd, m_chunk.data(), wanted);
    if (count > 0)
        m_bytes += count;
    if (m_bytes > maxBytes) {
        m_refusal = Refusal::tooLarge;
        finish(std::nullopt);
    } else if (count == 0) {
        finishRead();
    } else if (count < 0 && errno != EINTR && errno != EAGAIN) {
        finish(std::nullopt);
    } else if (count > 0) {
        decodeAppend(QByteArrayView(m_chunk.constData(), count));
        emit progressed();
    }
}

// Decodes what ends on a whole character and keeps the rest (at most three bytes) for the next read.
void StreamItemProvider::decodeAppend(QByteArrayView bytes) {
    if (m_notText)
        return;
    QByteArray joined;
    if (!m_partial.isEmpty()) {
        joined = m_partial;
        joined.append(bytes);
        bytes = joined;
    }
    qsizetype whole = bytes.size();
    for (qsizetype back = 1; back <= std::min<qsizetype>(4, bytes.size()); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: its lead is further back
        const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        if (length > back)
            whole = bytes.size() - back;
        break;
    }
    m_partial = bytes.sliced(whole).toByteArray();
    const qsizetype before = m_text.size();
    m_text.resize(before + whole);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QChar* end = decoder.appendToBuffer(m_text.data() + before, bytes.first(whole));
    m_text.resize(end - m_text.constData());
    if (decoder.hasError()) {
        m_notText = true;
        m_text = QString();
    }
}

void StreamItemProvider::finishRead() {
    // A character cut off at the end is no text either.
    if (!m_partial.isEmpty() || m_notText) {
        m_refusal = Refusal::notText;
        finish(std::nullopt);
        return;
    }
    finish(std::exchange(m_text, QString()));
}

void StreamItemProvider::finish(std::optional<QString> text) {
    m_notifier->setEnabled(false);
    m_notifier->deleteLater();
    m_notifier = nullptr;
    m_chunk = QByteArray();
    m_partial = QByteArray();
    m_text = QString();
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
