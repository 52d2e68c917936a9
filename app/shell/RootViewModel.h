#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>

namespace cadrel::core {
class AuthService;
}

namespace cadrel::app {

// What the main window shows, decided from the sign-in session: a progress indicator while the
// session is restored, the library when signed in, the sign-in screen otherwise.
class RootViewModel : public QObject {
    Q_OBJECT
public:
    enum class Content { progress, library, signIn };
    Q_ENUM(Content)

    // `storeFallbackReasons`: why the on-disk stores failed when the library lives in memory only.
    RootViewModel(core::AuthService* auth, QStringList storeFallbackReasons, QObject* parent = nullptr);

    Content content() const;
    // Shown above every content while changes are not kept beyond this run.
    std::optional<QString> storeNotice() const;
    QString storeNoticeDetails() const { return m_storeFallbackReasons.join('\n'); }

    // The progress indicator came into view: restore the session once for this appearance.
    void progressShown();

signals:
    void contentChanged(cadrel::app::RootViewModel::Content content);

private:
    void update();

    QPointer<core::AuthService> m_auth;
    QStringList m_storeFallbackReasons;
    Content m_content;
};

} // namespace cadrel::app
