#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace cadrel::app {

// Where one item's delivery lands: the reader waits for `stirred` (or its time-out) and then reads
// `value` once `isSignalled()`. Progress stirs the box too, so a reader can tell an item still
// delivering from a silent one. A delivery after the reader has moved on lands in a box nobody
// reads any more.
class SharedStringBox : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    std::optional<QString> value;
    bool isSignalled() const { return m_signalled; }
    int progress() const { return m_progress; }

    void deliver(std::optional<QString> text) {
        value = std::move(text);
        m_signalled = true;
        emit stirred();
    }
    void noteProgress() {
        ++m_progress;
        emit stirred();
    }

signals:
    void stirred();

private:
    bool m_signalled = false;
    int m_progress = 0;
};

} // namespace cadrel::app
