#pragma once

#include "app/detail/DetailServices.h"

#include <QWidget>

class QStackedLayout;

namespace cadrel::core {
struct StoreChanges;
}

namespace cadrel::app {

class PromptDetailView;

// A prompt's own window: its detail view once the prompt is cached, "Loading prompt…" until then
// (and again if the prompt leaves the store). Two windows of one prompt read the same cached
// object, so an edit in one shows in the other at once. The window belongs to the account that
// opened it: it closes when that session ends.
class PromptDetailWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize minimumContentSize{720, 480};

    PromptDetailWindow(const DetailServices& services, qint64 promptId, QWidget* parent = nullptr);

    qint64 promptId() const { return m_promptId; }
    // Null while the prompt is not cached.
    PromptDetailView* detailView() const { return m_view; }

private:
    // The session ended: the window goes, its sheets (an edit form) with it, so nothing of the
    // account's prompt stays on screen or comes back over another account's prompt of the same id.
    void closeForEndedSession();
    void storeChanged(const core::StoreChanges& changes);
    void follow();

    DetailServices m_services;
    qint64 m_promptId;
    QStackedLayout* m_stack;
    QWidget* m_loading;
    PromptDetailView* m_view = nullptr;
};

} // namespace cadrel::app
