#pragma once

#include <QObject>

class QSocketNotifier;

namespace cadrel::app {

// SIGTERM, SIGINT and SIGHUP (a desktop's logout, `kill`, Ctrl+C or a closed terminal) as a request
// to quit, told on the thread that made this object as received() instead of ending the process
// where it stands: the handler only writes the signal's number to a socket pair, whose other end a
// notifier reads in the event loop. One at a time in a process; the default actions come back when
// it goes.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    // False when the handlers could not be installed (the signals then end the process as before).
    bool installed() const { return m_installed; }

signals:
    void received(int signal);

private:
    void readReceived();

    QSocketNotifier* m_notifier = nullptr;
    bool m_installed = false;
};

} // namespace cadrel::app
