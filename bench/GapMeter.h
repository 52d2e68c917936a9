#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace cadrel::bench {

// The longest interval between two turns of the event loop while it runs.
class GapMeter {
public:
    GapMeter() {
        m_tick.setInterval(0);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            m_longest = qMax(m_longest, m_since.nsecsElapsed());
            m_since.restart();
        });
    }
    void start() {
        m_longest = 0;
        m_since.start();
        m_tick.start();
    }
    double stopMs() {
        m_longest = qMax(m_longest, m_since.nsecsElapsed());
        m_tick.stop();
        return double(m_longest) / 1e6;
    }

private:
    QTimer m_tick;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

} // namespace cadrel::bench
