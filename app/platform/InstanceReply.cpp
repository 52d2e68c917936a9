/*
 * Turns answers into wire bytes and back, and lets a reply finish just once. An unanswered status
 * encodes to no bytes, and bytes that match neither form decode to it.
 */
#include "app/platform/InstanceReply.h"

namespace cadrel::app {

namespace {

const QByteArray doneWord = QByteArrayLiteral("ok");
const QByteArray failedPrefix = QByteArrayLiteral("failed:");

} // namespace

QByteArray InstanceAnswer::encode() const {
    switch (status) {
    case Status::done:
        return doneWord;
    case Status::failed:
        return failedPrefix + message.toUtf8();
    case Status::unanswered:
        break;
    }
    return {};
}

InstanceAnswer InstanceAnswer::decode(const QByteArray& bytes) {
    if (bytes == doneWord)
        return {Status::done, {}};
    // "failed:disk full" gives the message "disk full".
    if (bytes.startsWith(failedPrefix))
        return {Status::failed, QString::fromUtf8(bytes.mid(failedPrefix.size()))};
    return {};
}

void InstanceReply::finish(const std::optional<QString>& failure) {
    if (m_finished)
        return;
    // Set before the signal, so a slot that calls finish() again returns instead of emitting
    // twice.
    m_finished = true;
    emit finished(failure ? InstanceAnswer{InstanceAnswer::Status::failed, *failure}
                          : InstanceAnswer{InstanceAnswer::Status::done, {}});
}

} // namespace cadrel::app
