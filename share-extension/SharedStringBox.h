#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace cadrel::app {

// Where one item's delivery lands: the reader waits for `signalled` (or its time-out) and then reads
// `value`. A delivery after the reader has moved on lands in a box nobody reads any more.
class SharedStringBox : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    std::optional<QString> value;
    bool isSignalled() const { return m_signalled; }

    void deliver(std::optional<QString> text) {
        value = std::move(text);
        m_signalled = true;
        emit signalled();
    }

signals:
    void signalled();

private:
    bool m_signalled = false;
};

} // namespace cadrel::app
