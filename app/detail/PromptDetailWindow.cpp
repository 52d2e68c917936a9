/*
 * Shows one prompt, found by its id, in a window that swaps between a busy page and the prompt's
 * detail view. follow() is the one place that picks the page from what the store holds: the
 * constructor runs it once, and storeChanged() runs it again when a change concerns this id. The
 * end of the session takes a path of its own, which drops the view, stops listening to the store
 * and closes the window.
 */
#include "app/detail/PromptDetailWindow.h"

#include "app/detail/PromptDetailView.h"
#include "core/api/AuthService.h"
#include "core/store/LibraryStore.h"
#include "core/store/StoreChanges.h"

#include <QLabel>
#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace cadrel::app {

PromptDetailWindow::PromptDetailWindow(const DetailServices& services, qint64 promptId, QWidget* parent)
    : QWidget(parent), m_services(services), m_promptId(promptId), m_stack(new QStackedLayout(this)),
      m_loading(new QWidget(this)) {
    setObjectName(QStringLiteral("promptDetailWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(minimumContentSize);
    auto* column = new QVBoxLayout(m_loading);
    column->addStretch(1);
    auto* busy = new QProgressBar(m_loading);
    // A range of 0 to 0 turns the bar into a busy indicator, as the wait has no known length.
    busy->setRange(0, 0);
    busy->setMaximumWidth(160);
    column->addWidget(busy, 0, Qt::AlignHCenter);
    auto* label = new QLabel(QStringLiteral("Loading prompt\u2026"), m_loading);
    label->setTextFormat(Qt::PlainText);
    column->addWidget(label, 0, Qt::AlignHCenter);
    column->addStretch(1);
    m_stack->addWidget(m_loading);
    connect(&m_services.store, &core::LibraryStore::changed, this, &PromptDetailWindow::storeChanged);
    if (core::AuthService* auth = m_services.auth) {
        connect(auth, &core::AuthService::isAuthenticatedChanged, this, [this, auth] {
            if (!auth->isAuthenticated())
                closeForEndedSession();
        });
    }
    // A prompt cached before the window opened may bring no change signal, so the first look is
    // made here.
    follow();
}

void PromptDetailWindow::closeForEndedSession() {
    // Hidden and deleted, not closed: closing a sheet with typed text would ask about it, and the
    // session's end has taken care of that text already.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow()) {
            child->hide();
            child->deleteLater();
        }
    }
    if (m_view) {
        m_stack->removeWidget(m_view);
        m_view->hide();
        m_view->deleteLater();
        m_view = nullptr;
    }
    m_stack->setCurrentWidget(m_loading);
    // Deletion after close() is deferred, so a store change arriving meanwhile could otherwise run
    // follow() and build a new view.
    disconnect(&m_services.store, nullptr, this, nullptr);
    close();
}

void PromptDetailWindow::storeChanged(const core::StoreChanges& changes) {
    const auto touches = [this](const QList<qint64>& ids) { return ids.contains(m_promptId); };
    // Plain updates count only while there is no view.
    if (changes.cleared || touches(changes.prompts.inserted) || touches(changes.prompts.deleted) ||
        (!m_view && touches(changes.prompts.updated)))
        follow();
}

void PromptDetailWindow::follow() {
    const core::CachedPromptPtr prompt = m_services.store.prompt(m_promptId);
    if (!prompt) {
        m_stack->setCurrentWidget(m_loading);
        setWindowTitle(QStringLiteral("Loading prompt\u2026"));
        return;
    }
    // A view left behind the loading page, after its prompt went, is reused when the prompt
    // returns.
    if (!m_view) {
        m_view = new PromptDetailView(m_services, prompt, {}, this);
        m_view->setOwnsWindow(true);
        m_stack->addWidget(m_view);
        connect(m_view, &PromptDetailView::titleChanged, this, &QWidget::setWindowTitle);
    } else {
        m_view->setPrompt(prompt);
    }
    setWindowTitle(m_view->navigationTitle());
    m_stack->setCurrentWidget(m_view);
}

} // namespace cadrel::app
