#pragma once

#include <QDialog>

class QLabel;

namespace cadrel::app {

// The window a quit shows while it waits for work: "Quitting Cadrel", the words saying what it
// waits for, and a bar that says the work goes on. It does not close by itself; where the user may
// give the work up (it may not end while Cadrel runs), offerQuitAnyway() adds the one button.
class QuitWaitWindow : public QDialog {
    Q_OBJECT
protected:
    QuitWaitWindow(const QString& objectName, const QString& words);

    // "Quit Anyway", which accepts the window: the work is given up only when the user says so by
    // name (Return presses no button).
    void offerQuitAnyway();

    // Escape and the window's close button keep waiting.
    void reject() override {}

private:
    QLabel* m_words;
};

} // namespace cadrel::app
