/*
 * Shows either a "Not signed in." line or the user's header with a Sign Out button. Both are built
 * once in the constructor; refresh() then fills the labels and switches visibility whenever the
 * auth service reports a change of user. Signing out goes through the shell's beforeSignOut hook,
 * which is given the actual sign-out as a callback. Sign-out errors and the erase notice are both
 * shown through showError().
 */
#include "app/settings/AccountPane.h"

#include "app/settings/SettingsShellHooks.h"
#include "core/api/AuthService.h"
#include "core/sync/SignOut.h"
#include "core/sync/StoreEraseRetry.h"
#include "core/sync/SyncCoordinator.h"
#include "theme/AppColors.h"
#include "theme/Hairline.h"
#include "theme/SymbolImage.h"
#include "theme/TextStyles.h"
#include "theme/ThemeBinding.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace cadrel::app {

using theme::TextStyles::TextStyle;

AccountPane::AccountPane(SettingsServices services, QWidget* parent)
    : SettingsForm(parent), m_services(services) {
    QFormLayout* section = addSection();
    m_signedOut = plainLabel("Not signed in.", this);
    setSecondary(m_signedOut);
    section->addRow(m_signedOut);

    m_user = new QWidget(this);
    auto* column = new QVBoxLayout(m_user);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    m_initials = plainLabel({}, m_user);
    m_initials->setFixedSize(56, 56);
    m_initials->setAlignment(Qt::AlignCenter);
    QFont initialsFont = theme::TextStyles::font(TextStyle::title3);
    initialsFont.setBold(true);
    m_initials->setFont(initialsFont);
    // The style sheet holds a resolved colour name, which cannot follow a theme change by itself,
    // so it is built inside a theme binding. The radius of 28 is half the fixed side of 56, which
    // makes the badge a circle; change the two together.
    theme::ThemeBinding::bind(m_user, [this] {
        m_initials->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 28px;")
                                      .arg(theme::AppColors::accentFill().resolve(m_user->palette()).name()));
    });
    header->addWidget(m_initials);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    m_name = plainLabel({}, m_user);
    QFont nameFont = theme::TextStyles::font(TextStyle::title3);
    nameFont.setWeight(QFont::DemiBold);
    m_name->setFont(nameFont);
    m_email = plainLabel({}, m_user);
    m_email->setFont(theme::TextStyles::font(TextStyle::footnote));
    setSecondary(m_email);
    names->addWidget(m_name);
    names->addWidget(m_email);
    header->addLayout(names);
    header->addStretch(1);
    column->addLayout(header);
    column->addWidget(new theme::Hairline(m_user));
    m_signOut =
        new QPushButton(theme::SymbolImage::icon("rectangle.portrait.and.arrow.right"), "Sign Out", m_user);
    connect(m_signOut, &QPushButton::clicked, this, &AccountPane::signOut);
    column->addWidget(m_signOut, 0, Qt::AlignLeft);
    section->addRow(m_user);

    connect(&m_services.auth, &core::AuthService::currentUserChanged, this, &AccountPane::refresh);
    // The retry object is optional. The direct call picks up a notice that was already there
    // before the pane connected, since the signal tells only of later changes.
    if (m_services.eraseRetry) {
        connect(m_services.eraseRetry, &core::StoreEraseRetry::noticeChanged, this, &AccountPane::showEraseNotice);
        showEraseNotice();
    }
    refresh();
}

void AccountPane::refresh() {
    const std::optional<core::User> user = m_services.auth.currentUser();
    m_signedOut->setVisible(!user);
    m_user->setVisible(user.has_value());
    // Without a user the labels keep their last texts, hidden along with m_user, until the next
    // user's values replace them.
    if (!user)
        return;
    m_initials->setText(user->initials());
    m_name->setText(user->displayName());
    m_email->setText(user->email.value_or(QString()));
    // A user may have no email; hiding the label avoids an empty line under the name.
    m_email->setVisible(user->email.has_value());
}

void AccountPane::signOut() {
    // The pane may be gone by the time the callback runs. The QPointer turns null then, and the
    // callback returns without signing out.
    const QPointer<AccountPane> self = this;
    m_services.shell.beforeSignOut([self] {
        if (!self)
            return;
        // The store's error, if its emptying could not even start; the session ends either way.
        // An emptying held up later is said in words by the erase notice.
        const QString error = core::SignOut::run(self->m_services.sync, self->m_services.auth);
        if (!error.isEmpty())
            self->showError(error);
    });
}

void AccountPane::showEraseNotice() {
    // Needs a non-null eraseRetry; both uses in the constructor sit behind that check. No notice
    // is passed on as empty text.
    showError(m_services.eraseRetry->notice().value_or(QString()));
}

} // namespace cadrel::app
