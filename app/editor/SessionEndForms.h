#pragma once

#include <QObject>
#include <QPointer>

#include <optional>

namespace cadrel::core {
class AuthService;
}

namespace cadrel::app {

class UnsavedEditsNotice;

// At the end of a session every prompt form goes with the account it belongs to: the library
// window's with the library, a prompt window's with that window, and a sheet over any other window
// here. A sign-out the user chose has already asked about typed text; a session the service ended
// could not, so text that no save kept is listed in an UnsavedEditsNotice to copy instead of being
// dropped without a word. The notice goes as soon as another account signs in.
class SessionEndForms : public QObject {
    Q_OBJECT

public:
    explicit SessionEndForms(core::AuthService& auth, QObject* parent = nullptr);
    ~SessionEndForms() override;

    // Null when nothing is waiting to be copied.
    UnsavedEditsNotice* notice() const;

private:
    void sessionEnding();
    void sessionChanged();

    core::AuthService& m_auth;
    // The service's id of the account the notice's text belongs to (none: not known).
    std::optional<qint64> m_endedUser;
    QPointer<UnsavedEditsNotice> m_notice;
};

} // namespace cadrel::app
