#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <ctime>
#include <functional>

namespace cadrel::test {

// Outside text with no break opportunity at all: `size` characters of base64's letters and digits
// (random bytes, seeded). Base64's own '+' and '/' would let Qt break a line after them.
inline QString unbrokenText(qsizetype size, quint32 seed = 53) {
    QRandomGenerator random(seed);
    QByteArray bytes((size * 3) / 4 + 3, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(random.generate() & 0xff);
    QByteArray text = bytes.toBase64().left(size);
    text.replace('+', 'x').replace('/', 'y');
    return QString::fromLatin1(text);
}

// The longest a view may hold the window's thread in one turn of the event loop, in a test: a view
// that lays a long text out whole holds it for seconds, a sound one for tens of milliseconds, and a
// sanitizer build on a loaded two-core machine takes several times as long as a plain one.
constexpr qint64 kGenerousGapMs = 2000;

// Watches a text view from outside: how often its viewport was painted, and whether the event
// loop has turned since. A view that lays out its whole text on the window's thread holds both
// back for as long as that takes (minutes for a megabyte with no blank); a sound one paints and
// lets the loop turn at once.
class PaintProbe : public QObject {
public:
    explicit PaintProbe(QWidget* viewport) : QObject(viewport), m_viewport(viewport) {
        viewport->installEventFilter(this);
        m_beat.setInterval(0);
        QObject::connect(&m_beat, &QTimer::timeout, [this] {
            ++m_beats;
            m_longestGap = std::max(m_longestGap, m_sinceBeat.restart());
        });
        m_sinceBeat.start();
        m_beat.start();
    }
    static PaintProbe* of(QAbstractScrollArea* view) { return new PaintProbe(view->viewport()); }

    int paints() const { return m_paints; }
    int beats() const { return m_beats; }
    // The longest the event loop went without turning (ms) since the probe was made or last asked.
    qint64 takeLongestGap() {
        const qint64 longest = std::max(m_longestGap, m_sinceBeat.elapsed());
        m_longestGap = 0;
        return longest;
    }

    // Runs `action` (a show, a scroll, keys) and waits until the viewport is painted after it and
    // the event loop has turned a few times more, all within `timeoutMs` from before the action: an
    // action that holds the thread past it fails even if it paints in the end.
    // `also`, when given, must hold too.
    bool settles(const std::function<void()>& action, int timeoutMs = 30000,
                 const std::function<bool()>& also = {}) {
        const QDeadlineTimer deadline(timeoutMs);
        const int paintsBefore = m_paints;
        action();
        const int beatsAfter = m_beats;
        for (;;) {
            if (deadline.hasExpired())
                return false;
            if (m_paints > paintsBefore && m_beats >= beatsAfter + 3 && (!also || also()))
                return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(1);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_viewport && event->type() == QEvent::Paint)
            ++m_paints;
        return false;
    }

private:
    QPointer<QWidget> m_viewport;
    QTimer m_beat;
    int m_paints = 0;
    int m_beats = 0;
    QElapsedTimer m_sinceBeat;
    qint64 m_longestGap = 0;
};

// The time the calling thread has spent on a processor (ns): unlike the wall clock it does not grow
// while a busy machine runs other work in its place, so two spans of it compare fairly there.
inline qint64 threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The longest the event loop went without turning while it ran (a zero-interval timer's beats):
// how long the window's thread was held at once, as the processor time it spent in that span and
// as wall-clock time (which also holds any waiting it did).
class TurnGaps : public QObject {
public:
    TurnGaps() {
        m_beat.setInterval(0);
        QObject::connect(&m_beat, &QTimer::timeout, [this] {
            const qint64 cpu = threadCpuNs();
            m_longestCpu = std::max(m_longestCpu, cpu - m_sinceCpu);
            m_sinceCpu = cpu;
            m_longest = std::max(m_longest, m_since.nsecsElapsed());
            m_since.restart();
        });
        m_since.start();
        m_sinceCpu = threadCpuNs();
        m_beat.start();
    }
    double longestMs() const { return double(std::max(m_longest, m_since.nsecsElapsed())) / 1e6; }
    // Only valid when asked on the thread that made it.
    double longestCpuMs() const { return double(std::max(m_longestCpu, threadCpuNs() - m_sinceCpu)) / 1e6; }

private:
    QTimer m_beat;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
    qint64 m_sinceCpu = 0;
    qint64 m_longestCpu = 0;
};

} // namespace cadrel::test
