/*
 * Shows the engine's open conflicts as rows with two buttons and passes the user's choice to the
 * resolver. Whenever the engine's conflicts change, rebuild throws the widgets away and makes new
 * ones from rows(), which sorts the conflicts and looks the record names up in the store. The
 * outcome of a choice leaves through failed(), with an empty text on success so that a listener
 * can clear an earlier error.
 */
#include "app/settings/SyncConflictList.h"

#include "app/settings/SettingsForm.h"
#include "core/store/LibraryStore.h"
#include "core/sync/ConflictResolver.h"
#include "theme/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace cadrel::app {

namespace {

// Names a record for display. A record that is gone, a store that throws and a blank title all
// leave nothing to show, and the kind with the id stands in, so a conflict can still be told apart
// and settled.
QString recordName(const core::SyncEngine::ConflictKey& key, core::LibraryStore& store) {
    const bool collection = key.kind == core::SyncKind::collection;
    QString name;
    try {
        if (collection) {
            if (const core::CachedCollectionPtr cached = store.collection(key.id))
                name = cached->name();
        } else if (const core::CachedPromptPtr cached = store.prompt(key.id)) {
            name = cached->title();
        }
    } catch (const std::exception&) {
    }
    const QString kind = collection ? QStringLiteral("Collection") : QStringLiteral("Prompt");
    if (name.trimmed().isEmpty())
        return QStringLiteral("%1 %2").arg(kind).arg(key.id);
    // Both values are filled in by one arg() call, so a title that itself contains %1 or %2 is
    // shown as typed and not substituted again.
    return QStringLiteral("%1 \u201c%2\u201d").arg(kind, name);
}

} // namespace

SyncConflictList::SyncConflictList(core::SyncEngine& sync, core::LibraryStore& store,
                                   core::ConflictResolver& resolver, QWidget* parent)
    : QScrollArea(parent), m_sync(sync), m_store(store), m_resolver(resolver), m_content(new QWidget(this)),
      m_rows(new QVBoxLayout(m_content)) {
    setObjectName("syncConflicts");
    // The content takes the viewport's width, which lets long messages wrap; with the horizontal
    // bar switched off, wider content could not be scrolled to.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A long list scrolls inside the pane instead of growing the window.
    setMaximumHeight(180);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
    setWidget(m_content);
    connect(&m_sync, &core::SyncEngine::conflictsChanged, this, &SyncConflictList::rebuild);
    rebuild();
}

QList<SyncConflictList::Row> SyncConflictList::rows(const core::SyncEngine::Conflicts& conflicts,
                                                    core::LibraryStore& store) {
    QList<core::SyncEngine::ConflictInfo> infos(conflicts.cbegin(), conflicts.cend());
    std::sort(infos.begin(), infos.end(), [](const auto& a, const auto& b) {
        // Conflicts with the same time fall back to kind and then id, so the rows do not change
        // places between rebuilds.
        if (a.occurredAt != b.occurredAt)
            return a.occurredAt > b.occurredAt;
        return std::pair(int(a.key.kind), a.key.id) < std::pair(int(b.key.kind), b.key.id);
    });
    QList<Row> rows;
    // A change the service refused gets a lead-in before its message; other conflicts show the
    // message as it came.
    for (const core::SyncEngine::ConflictInfo& info : infos)
        rows.append({info.key, recordName(info.key, store),
                     info.refused ? QStringLiteral("The service refused this change: ") + info.message
                                  : info.message});
    return rows;
}

void SyncConflictList::rebuild() {
    // Taking an item out of a layout hands over the item but does not delete its widget, so both
    // are deleted. The closing stretch has no widget, and deleting the null pointer does nothing.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<Row> all = rows(m_sync.conflicts(), m_store);
    for (const Row& row : all)
        m_rows->addWidget(rowWidget(row));
    m_rows->addStretch(1);
    // An empty list is hidden, so it leaves no blank area in the pane.
    setVisible(!all.isEmpty());
}

QWidget* SyncConflictList::rowWidget(const Row& row) {
    auto* widget = new QWidget(m_content);
    auto* line = new QHBoxLayout(widget);
    line->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* name = SettingsForm::plainLabel(row.name, widget);
    name->setFont(theme::TextStyles::systemFont(12, QFont::DemiBold));
    QLabel* message = SettingsForm::plainLabel(row.message, widget);
    message->setWordWrap(true);
    message->setFont(theme::TextStyles::font(theme::TextStyles::TextStyle::footnote));
    SettingsForm::setSecondary(message);
    texts->addWidget(name);
    texts->addWidget(message);
    line->addLayout(texts, 1);
    auto* keep = new QPushButton(QStringLiteral("Keep mine"), widget);
    auto* server = new QPushButton(QStringLiteral("Use server"), widget);
    keep->setObjectName("keepMine");
    server->setObjectName("useServer");
    line->addWidget(keep);
    line->addWidget(server);
    const core::SyncEngine::ConflictKey key = row.key;
    connect(keep, &QPushButton::clicked, this, [this, key] {
        const bool queued = m_resolver.keepMine(key);
        emit failed(queued ? QString() : m_resolver.lastError());
    });
    connect(server, &QPushButton::clicked, this, [this, key, keep, server] {
        // Both buttons stay off while the request runs, so no second choice can be made for the
        // same conflict. Nothing turns them on again: after a failure rebuild replaces the row
        // with a fresh one.
        keep->setEnabled(false);
        server->setEnabled(false);
        useServer(key);
    });
    return widget;
}

void SyncConflictList::useServer(core::SyncEngine::ConflictKey key) {
    // The lambda captures nothing and takes what it needs as parameters, because those are kept in
    // the coroutine's frame while captures would go with the temporary lambda at the first
    // suspension. The resolver is held by reference and has to outlive the request.
    [](QPointer<SyncConflictList> self, core::ConflictResolver& resolver,
       core::SyncEngine::ConflictKey key) -> QCoro::Task<> {
        const bool stored = co_await resolver.useServer(key);
        // The window may have been closed during the wait. The QPointer is null then, and neither
        // the list nor its signal may be touched.
        if (!self)
            co_return;
        // A stored version ends the conflict, and its row goes with it; otherwise it stays.
        if (!stored) {
            self->rebuild();
            emit self->failed(resolver.lastError());
        } else {
            emit self->failed(QString());
        }
    }(this, m_resolver, key);
}

} // namespace cadrel::app
