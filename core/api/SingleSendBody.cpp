/*
 * Serves a write's bytes from memory and decides in reset() whether they may be read again from
 * the start.
 */
#include "core/api/SingleSendBody.h"

#include <QNetworkReply>

#include <algorithm>
#include <cstring>
#include <utility>

namespace cadrel::core {

SingleSendBody::SingleSendBody(QByteArray bytes, QObject* parent)
    : QIODevice(parent), m_bytes(std::move(bytes)) {
    open(QIODevice::ReadOnly);
}

void SingleSendBody::follow(QNetworkReply* reply) {
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] { m_answerHeadArrived = true; });
}

// A rewind before the end leaves the answer flag unspent, as the || stops there. An empty body is
// at its end from the start, so it needs an answer head for any rewind.
bool SingleSendBody::reset() {
    // One rewind per answer head: a redirect's own answer, lost, must not be sent again either.
    const bool allowed = pos() < size() || std::exchange(m_answerHeadArrived, false);
    if (!allowed) {
        m_refusedResend = true;
        return false;
    }
    return QIODevice::reset();
}

qint64 SingleSendBody::readData(char* data, qint64 maxSize) {
    // Clamped so the copy never runs past the end of m_bytes.
    const qint64 count = std::clamp<qint64>(size() - pos(), 0, maxSize);
    std::memcpy(data, m_bytes.constData() + pos(), size_t(count));
    return count;
}

qint64 SingleSendBody::writeData(const char*, qint64) {
    return -1;
}

} // namespace cadrel::core
