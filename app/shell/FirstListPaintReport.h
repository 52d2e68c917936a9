#pragma once

#include <QObject>

namespace cadrel::app {

// For measuring a start from outside the process: when the environment names
// CADREL_REPORT_FIRST_LIST_PAINT, the first paint of the library's prompt list writes one line,
// "first-list-paint", to standard output (a benchmark waits for it). Does nothing otherwise.
class FirstListPaintReport : public QObject {
public:
    static void installIfAsked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

} // namespace cadrel::app
