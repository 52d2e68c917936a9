#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QDialog;
class QWidget;

namespace cadrel::test {

// While it lives, the desktop's opener is a stand-in xdg-open first on PATH: it notes every
// address it is given and ends with the exit code set (0: opened; other: nothing could open it, as
// xdg-open says when no browser or mail program is set up).
class StandInDesktop {
public:
    explicit StandInDesktop(int exitCode = 0);
    ~StandInDesktop();
    StandInDesktop(const StandInDesktop&) = delete;
    StandInDesktop& operator=(const StandInDesktop&) = delete;

    void endWith(int exitCode);
    // The addresses handed over so far, in order.
    QStringList opened() const;
    // Waits for the box that says an address could not be opened and closes it: its text and
    // the window it is over. Empty when none came.
    struct Told {
        QString text;
        QWidget* over = nullptr;
    };
    static Told waitForUnopened();
    // What that box says: its message, then the address on a line of its own.
    static QString unopenedText(const QDialog& box);

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};

} // namespace cadrel::test
