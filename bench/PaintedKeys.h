#pragma once

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QTest>

#include "bench/GapMeter.h"

#include <utility>

namespace cadrel::bench {

// Counts the paints of every widget while it is installed on the application.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// Turns the loop until something was painted and the loop has turned a few times since.
inline void settle(const PaintCounter& counter, int before) {
    int turns = 0;
    while (counter.paints == before || turns < 3) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        turns += counter.paints > before ? 1 : 0;
    }
}

// A key to the focused widget, until it is painted.
inline void press(int key, Qt::KeyboardModifiers modifiers, const PaintCounter& counter) {
    const int before = counter.paints;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    settle(counter, before);
}

// Shows `window` active, focuses `field` and pastes `text` into it with Ctrl+V, until painted.
inline void pasteInto(QWidget& window, QWidget* field, const QString& text, PaintCounter& counter) {
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window);
    qApp->installEventFilter(&counter);
    field->setFocus();
    QGuiApplication::clipboard()->setText(text);
    press(Qt::Key_V, Qt::ControlModifier, counter);
    qApp->removeEventFilter(&counter);
}

// Types `keys` keys at the end of the focused field of the active `window` and deletes them, each
// key until painted: the mean time of a key (ms) and the longest gap of the event loop meanwhile.
inline std::pair<double, double> typeAndDelete(QWidget& window, int keys, PaintCounter& counter,
                                               GapMeter& gaps) {
    qApp->installEventFilter(&counter);
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window);
    press(Qt::Key_End, Qt::NoModifier, counter);
    QElapsedTimer took;
    gaps.start();
    took.start();
    for (int i = 0; i < keys; ++i)
        press(Qt::Key_X, Qt::NoModifier, counter);
    for (int i = 0; i < keys; ++i)
        press(Qt::Key_Backspace, Qt::NoModifier, counter);
    const double ms = double(took.nsecsElapsed()) / 1e6 / (2 * keys);
    const double gap = gaps.stopMs();
    qApp->removeEventFilter(&counter);
    return {ms, gap};
}

} // namespace cadrel::bench
