#pragma once

#include "app/settings/SettingsForm.h"
#include "app/settings/SettingsServices.h"

class QLabel;
class QPushButton;
class QWidget;

namespace cadrel::app {

// "Account": who is signed in, and Sign Out through the one sign-out path (the engine stops, the
// local library is emptied, then the session ends), so the next account never sees this one's data.
class AccountPane : public SettingsForm {
    Q_OBJECT
public:
    explicit AccountPane(SettingsServices services, QWidget* parent = nullptr);

    QLabel* initialsLabel() const { return m_initials; }
    QLabel* nameLabel() const { return m_name; }
    QLabel* emailLabel() const { return m_email; }
    QLabel* signedOutLabel() const { return m_signedOut; }
    QPushButton* signOutButton() const { return m_signOut; }

private:
    void refresh();
    void signOut();
    // What the sign-in screen says while the library's erase is held up (another program holding
    // its file, a full disk), said here too: the sign-out may have been asked for here.
    void showEraseNotice();

    SettingsServices m_services;
    QWidget* m_user;
    QLabel* m_initials;
    QLabel* m_name;
    QLabel* m_email;
    QLabel* m_signedOut;
    QPushButton* m_signOut;
};

} // namespace cadrel::app
