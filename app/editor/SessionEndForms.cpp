#include "app/editor/SessionEndForms.h"

#include "app/common/AppWindows.h"
#include "app/common/WindowPlacement.h"
#include "app/editor/PromptFormView.h"
#include "app/editor/UnsavedEditsNotice.h"
#include "app/editor/UnsavedFormsQuestion.h"
#include "core/api/AuthService.h"

#include <QDialog>
#include <QTimer>
#include <QWindow>

namespace cadrel::app {

namespace {

// Transient for the main window rather than its child: the window manager keeps the notice above
// that window, while the notice (and the text it holds) outlives the window's content, which the
// sign-in screen replaces, and the window itself.
void showAboveMainWindow(UnsavedEditsNotice* notice) {
    QWidget* mainWindow = AppWindows::visibleMainWindow(notice);
    if (QWindow* main = mainWindow ? mainWindow->windowHandle() : nullptr) {
        notice->winId();
        notice->windowHandle()->setTransientParent(main);
        WindowPlacement::placeOverMainWindow(notice);
    }
    notice->show();
    notice->raise();
    notice->activateWindow();
}

} // namespace

SessionEndForms::SessionEndForms(core::AuthService& auth, QObject* parent) : QObject(parent), m_auth(auth) {
    connect(&auth, &core::AuthService::sessionEnding, this, &SessionEndForms::sessionEnding);
    connect(&auth, &core::AuthService::isAuthenticatedChanged, this, &SessionEndForms::sessionChanged);
}

SessionEndForms::~SessionEndForms() {
    delete m_notice.data();
}

UnsavedEditsNotice* SessionEndForms::notice() const {
    return m_notice;
}

void SessionEndForms::sessionEnding(bool chosen) {
    QList<UnsavedEdit> edits;
    QList<QWidget*> sheets;
    for (PromptFormView* form : UnsavedFormsQuestion::forms(nullptr)) {
        if (form->holdsTextNoSaveKept())
            edits.append(UnsavedEdit::of(form->model()));
        QWidget* window = form->window();
        if ((window == form || qobject_cast<QDialog*>(window)) && !sheets.contains(window))
            sheets.append(window);
    }
    for (const TextSource& source : std::as_const(m_sources))
        edits += source();
    // Hidden and deleted, not closed: closing a sheet with typed text would ask about it.
    for (QWidget* sheet : std::as_const(sheets)) {
        sheet->hide();
        sheet->deleteLater();
    }
    if (edits.isEmpty())
        return;
    for (UnsavedEdit& edit : edits)
        edit.signedOut = chosen;
    // Still open from an earlier end: nobody else has signed in since, so it is this account's too.
    if (m_notice)
        edits = m_notice->edits() + edits;
    if (m_auth.currentUser())
        m_endedUser = m_auth.currentUser()->id;
    else
        m_endedUser.reset();
    delete m_notice.data();
    // A window of its own (the windows the forms were in are on their way out), and not modal: the
    // user can sign in again beside it and paste the text into a new form.
    m_notice = new UnsavedEditsNotice(std::move(edits));
    m_notice->setAttribute(Qt::WA_DeleteOnClose);
    // Shown once this turn is over: a main window that comes back for the sign-in (when a prompt's
    // window was all that was open) is up by then, and the notice is kept above it.
    QTimer::singleShot(0, m_notice, [notice = m_notice.data()] { showAboveMainWindow(notice); });
}

void SessionEndForms::sessionChanged() {
    if (!m_notice || !m_auth.isAuthenticated())
        return;
    const std::optional<core::User> user = m_auth.currentUser();
    if (user && m_endedUser && user->id == *m_endedUser)
        return;
    // Another account: nothing of the one that left may be shown to it.
    m_notice->hide();
    m_notice->deleteLater();
    m_notice = nullptr;
}

} // namespace cadrel::app
