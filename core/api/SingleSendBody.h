#pragma once

#include <QByteArray>
#include <QIODevice>

class QNetworkReply;

namespace cadrel::core {

// The body of a write, handed to Qt's HTTP layer so that it cannot send the request a second time
// on its own. Qt sends a request again when its connection closes after the request was written
// and before any byte of the answer came back (QHttpNetworkConnectionChannel::_q_error on
// RemoteHostClosedError while writing or waiting: it rewinds the body and resends, up to three
// times). The service may have applied the first copy; a write must not reach it twice unchecked.
// Qt asks this device to rewind first, and a refused rewind ends the reply with ContentReSendError
// instead (which SingleSendWrite reports as a lost answer).
//
// A rewind is allowed while it cannot repeat a write: before the body was read to its end (the
// service cannot have the whole request), and once an answer's head came back (a redirect the
// service asked for: Qt sends the body to the new address).
class SingleSendBody : public QIODevice {
    Q_OBJECT

public:
    explicit SingleSendBody(QByteArray bytes, QObject* parent = nullptr);

    // Follows `reply` for the answer heads that allow a rewind.
    void follow(QNetworkReply* reply);
    // Whether Qt asked to send the request again and was refused.
    bool refusedResend() const { return m_refusedResend; }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }
    bool reset() override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    QByteArray m_bytes;
    bool m_answerHeadArrived = false;
    bool m_refusedResend = false;
};

} // namespace cadrel::core
