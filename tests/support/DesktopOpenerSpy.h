#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

namespace cadrel::test {

// Stands in for the desktop's opener while it lives: every address handed to
// QDesktopServices::openUrl under one of the schemes a test may meet is recorded here and
// nothing leaves the test. The desktop has no xdg-open meanwhile, so the application's openers
// hand every address to QDesktopServices.
class DesktopOpenerSpy : public QObject {
    Q_OBJECT
public:
    // The web and mail schemes the application opens, and the ones it must never hand over.
    static QStringList schemes();

    DesktopOpenerSpy();
    ~DesktopOpenerSpy() override;

    const QList<QUrl>& opened() const { return m_opened; }
    void clear() { m_opened.clear(); }

public slots:
    void open(const QUrl& url);

private:
    QList<QUrl> m_opened;
    QTemporaryDir m_noOpener;
    QByteArray m_path;
};

} // namespace cadrel::test
