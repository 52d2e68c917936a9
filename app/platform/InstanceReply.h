#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

namespace cadrel::app {

// What the running instance answered to a forwarded request.
struct InstanceAnswer {
    enum class Status {
        done,       // the request was carried out
        failed,     // it was received but could not be carried out; `message` says why
        unanswered, // no running instance took it, or it gave no answer in time
    };

    Status status = Status::unanswered;
    QString message;

    explicit operator bool() const { return status == Status::done; }

    // On the wire: "ok", or "failed:" and the reason in UTF-8.
    QByteArray encode() const;
    static InstanceAnswer decode(const QByteArray& bytes);
};

// The running instance's answer to one forwarded request, handed to whoever handles it. A
// handler whose work outlives the delivery (saving the selection) calls defer() while it is
// being delivered and finish() when done; any other request is answered "done" on delivery.
class InstanceReply : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void defer() { m_deferred = true; }
    bool isDeferred() const { return m_deferred; }
    bool isFinished() const { return m_finished; }

    // Nothing when the request was carried out, else why not. Only the first call counts.
    void finish(const std::optional<QString>& failure = std::nullopt);

signals:
    void finished(const cadrel::app::InstanceAnswer& answer);

private:
    bool m_deferred = false;
    bool m_finished = false;
};

} // namespace cadrel::app
