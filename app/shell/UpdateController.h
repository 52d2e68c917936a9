#pragma once

#include <QObject>
#include <QString>

namespace cadrel::app {

// Whether the application updates itself. Linux distributions update the package, so no signing key
// is configured and updates are off; the menu's "Check for Updates…" is then disabled. Decided once.
class UpdateController : public QObject {
    Q_OBJECT
public:
    // The key the application carries; empty on Linux.
    static QString bundledSigningKey();

    explicit UpdateController(const QString& publicSigningKey = bundledSigningKey(),
                              QObject* parent = nullptr);

    bool isEnabled() const { return m_enabled; }

    // The user-initiated check; does nothing while updates are off.
    void checkForUpdates();

signals:
    void updateCheckRequested();

private:
    bool m_enabled;
};

} // namespace cadrel::app
