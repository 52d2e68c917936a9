/*
 * Takes over URL opening for the listed schemes and records each address instead of launching
 * anything.
 */
#include "tests/support/DesktopOpenerSpy.h"

#include <QDesktopServices>
#include <QFile>

namespace cadrel::test {

QStringList DesktopOpenerSpy::schemes() {
    return {QStringLiteral("http"),   QStringLiteral("https"),      QStringLiteral("mailto"),
            QStringLiteral("file"),   QStringLiteral("javascript"), QStringLiteral("vbscript"),
            QStringLiteral("smb"),    QStringLiteral("ssh"),        QStringLiteral("ftp"),
            QStringLiteral("vscode"), QStringLiteral("cadrel"),     QStringLiteral("data")};
}

DesktopOpenerSpy::DesktopOpenerSpy() : m_path(qgetenv("PATH")) {
    // PATH now names only an empty temporary directory, so no opener program is found by name. The
    // old value was saved in the initialiser list, before this overwrites it.
    qputenv("PATH", QFile::encodeName(m_noOpener.path()));
    for (const QString& scheme : schemes())
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

DesktopOpenerSpy::~DesktopOpenerSpy() {
    for (const QString& scheme : schemes())
        QDesktopServices::unsetUrlHandler(scheme);
    // Restores the saved PATH for the tests that follow.
    qputenv("PATH", m_path);
}

void DesktopOpenerSpy::open(const QUrl& url) {
    m_opened.append(url);
}

} // namespace cadrel::test
