#include "app/shell/SignOutQuitWait.h"

#include "core/api/APIClient.h"
#include "theme/DialogReturnKey.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace cadrel::app {

bool SignOutQuitWait::owed(const core::APIClient& api) {
    return api.tokenRemovalUnrecorded() && api.isKeepingToken();
}

void SignOutQuitWait::holdQuit(core::APIClient& api) {
    if (!owed(api))
        return;
    SignOutQuitWait wait(api);
    wait.exec();
}

SignOutQuitWait::SignOutQuitWait(core::APIClient& api) {
    setObjectName(QStringLiteral("signOutQuitWait"));
    setWindowTitle(QStringLiteral("Quitting Cadrel"));
    auto* layout = new QVBoxLayout(this);
    auto* words = new QLabel(
        QStringLiteral("Cadrel is finishing your sign-out. Your saved sign-in is still in the keyring, and "
                       "Cadrel could not note the sign-out on this computer (%1), so it quits once the "
                       "keyring has removed it (is the keyring locked?).\n\nIf you quit now, Cadrel's next "
                       "start may sign you in again.")
            .arg(api.tokenRemovalUnrecorded().value_or(QString())),
        this);
    words->setTextFormat(Qt::PlainText);
    words->setWordWrap(true);
    words->setMinimumWidth(360);
    // The dialog opens with the focus on its words, not on the one button, which gives up.
    words->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(words);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* quit = buttons->addButton(QStringLiteral("Quit Anyway"), QDialogButtonBox::DestructiveRole);
    layout->addWidget(buttons);
    // Return presses no button: the sign-out is given up only when the user says so by name.
    theme::DialogReturnKey::guard(this);
    connect(quit, &QPushButton::clicked, this, &QDialog::accept);
    connect(&api, &core::APIClient::tokenKeepingChanged, this, [this, &api] {
        if (!owed(api))
            accept();
    });
}

} // namespace cadrel::app
