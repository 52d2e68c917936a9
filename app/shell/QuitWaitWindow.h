#pragma once

#include <QDialog>

namespace cadrel::app {

// The window a quit shows while it waits for work that ends by itself: "Quitting Cadrel", the
// words saying what it waits for, and a bar that says the work goes on. It has no button and does
// not close.
class QuitWaitWindow : public QDialog {
    Q_OBJECT
protected:
    QuitWaitWindow(const QString& objectName, const QString& words);

    // Escape and the window's close button keep waiting.
    void reject() override {}
};

} // namespace cadrel::app
