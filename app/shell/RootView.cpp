/*
 * Stacks four notice bars above one replaceable content widget and swaps that widget when the
 * model reports a different state. The constructor sets up each notice from the current state; all
 * but the store notice, whose report stays fixed, can also be refreshed by a signal. A content
 * change travels from the model's contentChanged to showContent, which retires the old widget and
 * builds the next. showEvent and showContent share m_shown, so restoring the session waits until
 * the window has first been shown.
 */
#include "app/shell/RootView.h"

#include "app/auth/AuthView.h"
#include "app/common/FocusedValues.h"
#include "app/common/LibraryIndex.h"
#include "app/common/NoticeBar.h"
#include "app/common/PromptCopier.h"
#include "app/library/LibraryBackend.h"
#include "app/library/LibrarySplitView.h"
#include "app/library/LibraryViewRegistry.h"
#include "app/settings/AppSettings.h"
#include "app/settings/UserDefaults.h"
#include "app/shell/RootServices.h"
#include "app/shell/WindowCoordinator.h"
#include "core/api/AuthService.h"
#include "core/store/LibraryStore.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/StoreEraseRetry.h"
#include "core/sync/SyncCoordinator.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace cadrel::app {

// services must not be null, since the initialiser list already reads the session and the store
// report from it.
RootView::RootView(RootServices* services, FocusedValues* focused, QWidget* parent)
    : QWidget(parent), m_services(services), m_focused(focused),
      m_model(new RootViewModel(services->auth(), services->storeReport(), this)),
      m_layout(new QVBoxLayout(this)), m_notice(NoticeBar::make("StoreNotice", this)),
      m_keyringNotice(NoticeBar::make("KeyringNotice", this)), m_eraseNotice(NoticeBar::make("EraseNotice", this)),
      m_preferencesNotice(NoticeBar::make("PreferencesNotice", this)) {
    setObjectName("RootView");
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    if (const auto notice = m_model->storeNotice()) {
        m_notice->setText(*notice);
        m_notice->setToolTip(m_model->storeNoticeDetails());
    } else {
        m_notice->hide();
    }
    // The order of the addWidget calls is the order on screen: store, keyring, erase, then
    // preferences, with the content appended last by showContent.
    m_layout->addWidget(m_notice);
    m_layout->addWidget(m_keyringNotice);
    connect(services->auth(), &core::AuthService::keyringNoticeChanged, this, &RootView::showKeyringNotice);
    // The signal only tells of later changes, so a notice that already stands has to be read once
    // here.
    showKeyringNotice();
    m_layout->addWidget(m_eraseNotice);
    // There may be no erase retry; its bar then stays hidden, because showEraseNotice treats a
    // null pointer as no notice.
    if (core::StoreEraseRetry* erase = services->eraseRetry())
        connect(erase, &core::StoreEraseRetry::noticeChanged, this, &RootView::showEraseNotice);
    showEraseNotice();
    m_layout->addWidget(m_preferencesNotice);
    connect(services, &RootServices::preferencesSaveFailureChanged, this, &RootView::showPreferencesNotice);
    showPreferencesNotice();
    connect(m_model, &RootViewModel::contentChanged, this, &RootView::showContent);
    // The model emits only when the content changes, so the first one is built by hand. m_shown is
    // still false here, which leaves starting the session to showEvent.
    showContent(m_model->content());
}

void RootView::showKeyringNotice() {
    const std::optional<QString> notice = m_services->auth()->keyringNotice();
    m_keyringNotice->setText(notice.value_or(QString()));
    m_keyringNotice->setVisible(notice.has_value());
}

void RootView::showEraseNotice() {
    const core::StoreEraseRetry* erase = m_services->eraseRetry();
    const std::optional<QString> notice = erase ? erase->notice() : std::nullopt;
    m_eraseNotice->setText(notice.value_or(QString()));
    m_eraseNotice->setToolTip(erase ? erase->details() : QString());
    m_eraseNotice->setVisible(notice.has_value());
}

void RootView::showPreferencesNotice() {
    const std::optional<QString> failure = m_services->defaults().saveFailure();
    // Without a failure the sentence is still composed, with empty parentheses, but the next
    // statement hides the bar.
    m_preferencesNotice->setText(
        QStringLiteral("Cadrel could not save your settings (%1): the changes you made hold only until Cadrel "
                       "quits.")
            .arg(failure.value_or(QString())));
    m_preferencesNotice->setVisible(failure.has_value());
}

void RootView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends a show event each time the window reappears, for example after being hidden; the
    // flag lets only the first one count.
    if (!m_shown) {
        m_shown = true;
        if (m_model->content() == RootViewModel::Content::progress)
            m_model->progressShown();
    }
}

void RootView::showContent(RootViewModel::Content content) {
    if (m_content) {
        // A library leaving the window takes its published actions with it.
        if (m_focused)
            m_focused->unpublish(window());
        // Hidden and detached now; deleted once control is back in the event loop, since the
        // change may come from inside the old content (a sign-out chosen in its palette).
        m_content->hide();
        // The old widget lives on as a child until its deferred deletion, so it leaves the layout
        // now and the new content takes its place alone.
        m_layout->removeWidget(m_content);
        m_content->deleteLater();
        m_content = nullptr;
    }
    switch (content) {
    case RootViewModel::Content::progress: {
        auto* progress = new QWidget(this);
        auto* layout = new QVBoxLayout(progress);
        auto* bar = new QProgressBar(progress);
        // An empty range makes QProgressBar show a busy indicator instead of a percentage.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedWidth(160);
        layout->addStretch();
        layout->addWidget(bar, 0, Qt::AlignCenter);
        layout->addStretch();
        m_content = progress;
        // Covers a return to progress after the window was first shown, when showEvent no longer
        // reports it. Before that, showEvent makes the call.
        if (m_shown)
            m_model->progressShown();
        break;
    }
    case RootViewModel::Content::library:
        m_content = new LibrarySplitView(m_services->libraryServices(m_focused), this);
        break;
    case RootViewModel::Content::signIn:
        m_content = new AuthView(AuthServices{*m_services->auth(), *m_services->webAuthInbox()}, this);
        break;
    }
    // The notices have no stretch, so the content's factor of 1 gives it the height they leave
    // over.
    m_layout->addWidget(m_content, 1);
    m_content->show();
}

} // namespace cadrel::app
