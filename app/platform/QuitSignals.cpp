#include "app/platform/QuitSignals.h"

#include <QSocketNotifier>
#include <QtGlobal>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace cadrel::app {

namespace {

constexpr std::array<int, 3> quitSignals{SIGTERM, SIGINT, SIGHUP};

// The handler's end and the notifier's end of the pair: -1 while no object is installed.
int writeEnd = -1;
int readEnd = -1;
std::array<struct sigaction, quitSignals.size()> previous{};

// Only async-signal-safe calls: one byte, never waiting (a full pair means a quit is asked already).
void onSignal(int signal) {
    const int savedErrno = errno;
    const char number = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &number, 1);
    errno = savedErrno;
}

} // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    if (writeEnd >= 0) {
        qWarning("QuitSignals: the quit signals are handled already");
        return;
    }
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) != 0) {
        qWarning("QuitSignals: no socket pair (%s); SIGTERM, SIGINT and SIGHUP end the program at once",
                 qPrintable(qt_error_string(errno)));
        return;
    }
    writeEnd = pair[0];
    readEnd = pair[1];
    m_notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readReceived);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // A system call the signal interrupts goes on: no read or write elsewhere fails with EINTR.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < quitSignals.size(); ++i)
        ::sigaction(quitSignals[i], &action, &previous[i]);
    m_installed = true;
}

QuitSignals::~QuitSignals() {
    if (!m_installed)
        return;
    for (size_t i = 0; i < quitSignals.size(); ++i)
        ::sigaction(quitSignals[i], &previous[i], nullptr);
    delete m_notifier;
    ::close(std::exchange(readEnd, -1));
    ::close(std::exchange(writeEnd, -1));
}

void QuitSignals::readReceived() {
    char numbers[16];
    for (;;) {
        const ssize_t count = ::read(readEnd, numbers, sizeof numbers);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        for (ssize_t i = 0; i < count; ++i)
            emit received(int(numbers[i]));
    }
}

} // namespace cadrel::app
