#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>

namespace cadrel::core {
class AuthService;
}

namespace cadrel::app {

// How the library's store was opened, for the notice above the content.
struct StoreReport {
    // "<file>: <reason>" for each location passed over before the one in use.
    QStringList fallbackReasons;
    bool inMemory = false;
    // The file in use (empty in memory).
    QString file;
    // Unsent changes found in another library file, and what became of them.
    std::optional<QString> strandedNotice;
    // The file passed over was damaged inside and set aside (the stranded notice says where).
    bool fallbackSetAside = false;
    // The technical words behind the notice (SQLite's), one line each, for its details.
    QStringList details;
};

// What the main window shows, decided from the sign-in session: a progress indicator while the
// session is restored, the library when signed in, the sign-in screen otherwise.
class RootViewModel : public QObject {
    Q_OBJECT
public:
    enum class Content { progress, library, signIn };
    Q_ENUM(Content)

    RootViewModel(core::AuthService* auth, StoreReport store, QObject* parent = nullptr);

    Content content() const;
    // Shown above every content while the library is not in its usual file (or not on disk at
    // all), naming the file passed over and why, and when unsent changes were found elsewhere.
    std::optional<QString> storeNotice() const;
    QString storeNoticeDetails() const { return m_store.details.join('\n'); }

    // The progress indicator came into view: restore the session once for this appearance.
    void progressShown();

signals:
    void contentChanged(cadrel::app::RootViewModel::Content content);

private:
    void update();

    QPointer<core::AuthService> m_auth;
    StoreReport m_store;
    Content m_content;
};

} // namespace cadrel::app
