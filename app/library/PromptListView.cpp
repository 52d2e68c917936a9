#include "app/library/PromptListView.h"

#include "core/sync/SyncEngine.h"

#include "app/common/CreatePromptMenu.h"
#include "app/common/LibraryIndex.h"
#include "app/common/MenuText.h"
#include "app/common/NewFromAIButton.h"
#include "app/common/QuickPanelKey.h"
#include "app/common/ToolbarScopeTitle.h"
#include "app/library-model/LibraryWindowState.h"
#include "app/library/BulkActionBar.h"
#include "app/library/EmptyStateScroll.h"
#include "app/library/LibraryEmptyStateView.h"
#include "app/library/LibraryTexts.h"
#include "app/library/LibraryWindowController.h"
#include "app/library/PromptFilterPopover.h"
#include "app/library/PromptListModel.h"
#include "app/library/PromptListRowDelegate.h"
#include "app/library/PromptRowsView.h"
#include "app/settings/AppSettings.h"
#include "core/models/PromptParsing.h"
#include "core/store/LibraryStore.h"
#include "core/store/StoreError.h"
#include "theme/FlowLayout.h"
#include "theme/MacDesignTokens.h"
#include "theme/SymbolImage.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace cadrel::app {
namespace {

namespace Tokens = theme::MacDesignTokens;

// How many rows the list lays out per turn of the event loop while some rows are still to be
// measured; once every row's height is known it lays them all out in one turn (one number a row),
// so a keystroke that changes the list paints it once rather than after every batch.
constexpr int unmeasuredBatchSize = 200;
constexpr int measuredBatchSize = 1 << 20;

template <typename Label = QLabel>
Label* smallLabel(QWidget* parent, int pixelSize, QFont::Weight weight = QFont::Normal) {
    auto* l = new Label(QString(), parent);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    l->setFont(f);
    l->setForegroundRole(QPalette::PlaceholderText);
    return l;
}

QColor dotColor(LibraryTexts::SyncDot dot) {
    switch (dot) {
    case LibraryTexts::SyncDot::yellow:
        return Tokens::yellow();
    case LibraryTexts::SyncDot::pink:
        return Tokens::pink();
    case LibraryTexts::SyncDot::grey:
        // The system grey reads as "idle" on light and dark backgrounds alike.
        return QColor(0x8e, 0x8e, 0x93);
    case LibraryTexts::SyncDot::green:
        break;
    }
    return Tokens::green();
}

} // namespace

PromptListView::PromptListView(LibraryWindowController* controller, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_model(new PromptListModel(&controller->state(), this)),
      m_delegate(new PromptListRowDelegate(m_model, &controller->queries().index(), this)) {
    setAcceptDrops(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildToolbar());

    m_search = new theme::LongLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("Search prompts (use #tag for tags)"));
    m_search->setClearButtonEnabled(true);
    column->addWidget(m_search);
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_controller->state().setSearchQuery(text); });

    column->addWidget(buildHeader());
    m_stack = new QStackedWidget(this);
    m_list = new PromptRowsView(m_stack);
    m_list->setObjectName(QStringLiteral("PromptList"));
    // Before the rows are there: set later, the scroll mode would lay out the first rows at once,
    // for a list not yet sized, only for them to be laid out again as it shows.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setMouseTracking(true);
    m_list->setUniformItemSizes(false);
    // The first rows show at once; the rest of a long list is laid out while the loop is idle.
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(unmeasuredBatchSize);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_stack->addWidget(m_list);
    column->addWidget(m_stack, 1);
    column->addWidget(buildFooter());
    m_bulkBar = new BulkActionBar(controller, this);
    column->addWidget(m_bulkBar);

    connect(m_list, &QWidget::customContextMenuRequested, this, &PromptListView::showContextMenu);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PromptListView::selectionEdited);
    // While a new prompt's form shows, the row still selected under it changes no selection when
    // clicked: the click alone says the user wants that prompt.
    connect(m_list, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        LibraryWindowState& state = m_controller->state();
        if (!state.creatingNewPrompt() || state.bulkMode() || m_model->isUpdating())
            return;
        if (const core::CachedPromptPtr p = m_model->promptAt(index))
            state.pickPrompt(p->id());
    });
    connect(m_model, &PromptListModel::rowsUpdated, this, &PromptListView::refreshList);
    // The welcome names the key that opens the Quick Panel, the one recorded last.
    if (const QuickPanelKey* key = controller->services().quickPanelKey) {
        connect(key, &QuickPanelKey::textChanged, this, [this](const QString& text) {
            if (m_emptyView)
                m_emptyView->setQuickPanelKey(text);
        });
    }
    // A changed prompt may need another height (the copied mark does not change any): the list is
    // laid out again once the model is done, however many rows changed, unless each changed row
    // keeps its height.
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                if (roles.isEmpty() && !m_rowHeightsChanged && !keepHeights(first.row(), last.row()))
                    m_rowHeightsChanged = true;
            });
    // Alt-click opens the prompt in a window of its own.
    connect(m_list, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (!(QApplication::keyboardModifiers() & Qt::AltModifier) || m_controller->state().bulkMode())
            return;
        if (const core::CachedPromptPtr p = m_model->promptAt(index))
            m_controller->openInNewWindow(p);
    });
    connect(m_delegate, &PromptListRowDelegate::copyRequested, this, [this](qint64 id) {
        if (const core::CachedPromptPtr p = m_controller->store()->prompt(id))
            m_controller->copyPrompt(p);
    });
    AppSettings& settings = controller->services().settings;
    m_delegate->setDensity(settings.listDensity());
    connect(&settings, &AppSettings::listDensityChanged, this, [this, &settings] {
        m_delegate->setDensity(settings.listDensity());
        m_rowHeightsChanged = true;
        refreshList();
    });
    connect(&controller->state(), &LibraryWindowState::changed, this, &PromptListView::refresh);
    const auto syncStateChanged = [this] {
        refreshSyncStatus();
        refreshList();
    };
    connect(&controller->sync(), &core::SyncEngine::isPullingChanged, this, syncStateChanged);
    connect(&controller->sync(), &core::SyncEngine::lastErrorChanged, this, syncStateChanged);
    connect(&controller->sync(), &core::SyncEngine::isOfflineChanged, this, syncStateChanged);
    connect(&controller->sync(), &core::SyncEngine::isWaitingOnEarlierSendChanged, this,
            &PromptListView::refreshSyncStatus);
    // Changes being sent are not synced yet; the list itself does not change with it.
    connect(&controller->sync(), &core::SyncEngine::isDrainingChanged, this,
            &PromptListView::refreshSyncStatus);
    refreshList();
    refresh();
}

QWidget* PromptListView::buildToolbar() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(6);
    // A narrow column wraps the items onto further rows instead of squeezing their labels; the
    // scope title is the first item, so the rows use the column's whole width.
    auto* items = new QWidget(bar);
    auto* flow = new theme::FlowLayout(items, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    row->addWidget(items, 1);
    // The title is replaced when the scope changes: it sits in a slot of its own in the flow.
    auto* titleSlot = new QWidget(items);
    m_toolbarRow = new QHBoxLayout(titleSlot);
    m_toolbarRow->setContentsMargins(0, 0, 0, 0);
    m_scopeTitle = new ToolbarScopeTitle(QString(), QString(), titleSlot);
    m_toolbarRow->addWidget(m_scopeTitle);
    flow->addWidget(titleSlot);

    LibraryWindowState& state = m_controller->state();
    m_filter = new QToolButton(items);
    m_filter->setObjectName(QStringLiteral("filterButton"));
    m_filter->setAutoRaise(true);
    connect(m_filter, &QToolButton::clicked, this,
            [&state] { state.setShowingFilterPopover(!state.showingFilterPopover()); });
    flow->addWidget(m_filter);

    auto* palette =
        new QPushButton(theme::SymbolImage::icon("command"), QStringLiteral("Command Palette"), items);
    // Ctrl+K itself belongs to the application's menu command, which reaches this window through
    // its published actions.
    palette->setToolTip(QStringLiteral("Open the command palette (Ctrl+K)"));
    palette->setFlat(true);
    connect(palette, &QPushButton::clicked, this,
            [&state] { state.setShowing(LibrarySheet::commandPalette, true); });
    flow->addWidget(palette);

    m_bulkToggle = new QPushButton(items);
    m_bulkToggle->setFlat(true);
    connect(m_bulkToggle, &QPushButton::clicked, this, [&state] { state.toggleBulkMode(); });
    flow->addWidget(m_bulkToggle);

    m_syncButton = new QPushButton(QStringLiteral("Sync"), items);
    m_syncButton->setFlat(true);
    connect(m_syncButton, &QPushButton::clicked, this, [this] { m_controller->sync().requestPull(); });
    flow->addWidget(m_syncButton);

    QPointer<LibraryWindowState> guard = &state;
    const auto show = [guard](LibrarySheet sheet) {
        return [guard, sheet] {
            if (guard)
                guard->setShowing(sheet, true);
        };
    };
    flow->addWidget(new NewFromAIButton(show(LibrarySheet::createWithAI), items));
    flow->addWidget(new CreatePromptMenu(
        [guard] {
            if (guard)
                guard->setCreatingNewPrompt(true);
        },
        show(LibrarySheet::templatesForCreate), show(LibrarySheet::createWithAI), items));
    // Items are laid out at their natural width: a narrower flow would clip the widest one.
    int widest = 0;
    for (QWidget* item : items->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Polished first: a button keeps the size hint it first computed.
        item->ensurePolished();
        widest = std::max(widest, item->sizeHint().width());
    }
    items->setMinimumWidth(widest);
    m_toolbar = bar;
    return bar;
}

int PromptListView::toolbarMinimumWidth() const {
    return m_toolbar->minimumSizeHint().width();
}

QWidget* PromptListView::buildHeader() {
    auto* header = new QWidget(this);
    header->setFixedHeight(36);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(8);
    m_headerCount = smallLabel(header, 11, QFont::DemiBold);
    row->addWidget(m_headerCount);
    row->addStretch();
    m_sort = new QToolButton(header);
    m_sort->setAutoRaise(true);
    m_sort->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_sort);
    for (PromptSort sort : PromptSorts::allCases()) {
        QAction* action = menu->addAction(PromptSorts::label(sort));
        action->setCheckable(true);
        action->setData(int(sort));
        connect(action, &QAction::triggered, this, [this, sort] { m_controller->state().setListSort(sort); });
    }
    m_sort->setMenu(menu);
    row->addWidget(m_sort);
    return header;
}

QWidget* PromptListView::buildFooter() {
    auto* footer = new QWidget(this);
    footer->setFixedHeight(26);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    m_footerCount = smallLabel(footer, 11);
    row->addWidget(m_footerCount);
    row->addStretch();
    m_syncDot = new QLabel(footer);
    m_syncDot->setFixedSize(6, 6);
    row->addWidget(m_syncDot);
    // The longer states ("Waiting for the service to confirm…") end in "…" in a narrow column
    // rather than being cut off mid-word.
    m_syncText = smallLabel<theme::ElidedLabel>(footer, 11);
    row->addWidget(m_syncText);
    return footer;
}

void PromptListView::refreshSyncStatus() {
    const core::SyncEngine& sync = m_controller->sync();
    const bool pulling = sync.isPulling();
    const std::optional<QString> error =
        sync.lastError().isNull() ? std::nullopt : std::optional<QString>(sync.lastError());
    const bool offline = sync.isOffline();
    const bool waiting = sync.isWaitingOnEarlierSend();
    const LibraryTexts::SyncStatus status =
        LibraryTexts::syncStatus(pulling || sync.isDraining(), error, offline, waiting);
    m_syncText->setText(status.text);
    // Runs on every change of the window's state (each keystroke): a style sheet is parsed again
    // whenever it is set, so it is set only when the colour changes.
    const QString dotStyle =
        QStringLiteral("background:%1;border-radius:3px;").arg(dotColor(status.dot).name());
    if (m_syncDot->styleSheet() != dotStyle)
        m_syncDot->setStyleSheet(dotStyle);
    m_syncButton->setIcon(
        theme::SymbolImage::icon(pulling ? "arrow.triangle.2.circlepath" : "arrow.clockwise"));
    m_syncButton->setToolTip(LibraryTexts::syncButtonHelp(error, offline, waiting));
    // "Sync error" alone says nothing the user can act on: its help is the reason itself.
    const bool explained = offline || waiting || status.dot == LibraryTexts::SyncDot::pink;
    m_syncText->setToolTip(explained ? m_syncButton->toolTip() : status.text);
}

// Whether the rows first..last (just changed) measure what they measured before: a save of one
// prompt then costs the list no new layout of its rows. Many changed rows are not measured here.
bool PromptListView::keepHeights(int first, int last) {
    constexpr int measuredAtMost = 16;
    if (last - first + 1 > measuredAtMost)
        return false;
    QStyleOptionViewItem option;
    option.initFrom(m_list);
    for (int row = first; row <= last; ++row) {
        const int before = m_model->previousRowHeight(row);
        if (before < 0 || m_delegate->contentHeight(option, m_model->index(row)) != before)
            return false;
    }
    return true;
}

void PromptListView::refreshList() {
    // Rows measured before cost the layout one number each: it then takes them all in one turn of
    // the event loop. Rows to measure keep the small batches, so the first rows show at once.
    m_list->setBatchSize(m_model->allRowHeightsKnown() ? measuredBatchSize : unmeasuredBatchSize);
    if (std::exchange(m_rowHeightsChanged, false) && m_model->rowCount() > 0)
        emit m_delegate->sizeHintChanged(m_model->index(0));
    LibraryWindowState& state = m_controller->state();
    const qsizetype count = state.visibleRows().size();
    m_headerCount->setText(LibraryTexts::promptCount(count));
    m_footerCount->setText(LibraryTexts::itemCount(count));
    if (count == 0) {
        const LibraryEmptyState empty = m_controller->emptyState();
        if (!m_emptyScroll) {
            // A column shorter than the state (the welcome at the smallest window) scrolls it
            // rather than growing the window.
            m_emptyScroll = new EmptyStateScroll(m_stack);
            m_emptyScroll->setObjectName(QStringLiteral("emptyStateScroll"));
            m_stack->addWidget(m_emptyScroll);
        }
        if (QWidget* old = m_emptyScroll->takeWidget())
            old->deleteLater();
        m_emptyView = new LibraryEmptyStateView(empty);
        m_emptyScroll->setWidget(m_emptyView);
        // The states draw on the column's own ground (the welcome paints its own).
        m_emptyView->setAutoFillBackground(false);
        // Its rows stack by the width they are given: the column's width is never held to a row
        // side by side.
        m_emptyView->setMinimumWidth(1);
        m_stack->setCurrentWidget(m_emptyScroll);
    } else {
        if (m_emptyView) {
            m_emptyScroll->takeWidget();
            m_emptyView->deleteLater();
            m_emptyView = nullptr;
        }
        m_stack->setCurrentWidget(m_list);
    }
    syncSelectionFromState();
}

void PromptListView::refresh() {
    LibraryWindowState& state = m_controller->state();
    QList<core::CachedCollectionPtr> collections;
    if (state.selectedCollectionID()) {
        try {
            collections = m_controller->store()->allCollections(false);
        } catch (const core::StoreError&) {
            // The scope's title stands in.
        }
    }
    const QString icon = LibraryTexts::toolbarIcon(state.selectedScope(), state.selectedCollectionID());
    const QString title =
        LibraryTexts::toolbarTitle(state.selectedScope(), state.selectedCollectionID(), collections);
    if (m_scopeTitle->icon() != icon || m_scopeTitle->title() != title) {
        // The title item holds constant strings: a new scope gets a new item.
        auto* next = new ToolbarScopeTitle(icon, title, m_scopeTitle->parentWidget());
        delete m_toolbarRow->replaceWidget(m_scopeTitle, next);
        m_scopeTitle->deleteLater();
        m_scopeTitle = next;
    }

    const PromptListFilters& filters = state.listFilters();
    const QString filterGlyph = theme::SymbolImage::glyph("line.3.horizontal.decrease.circle");
    m_filter->setText(filters.isActive() ? QStringLiteral("%1 %2").arg(filterGlyph).arg(filters.activeCount())
                                         : filterGlyph);
    m_filter->setToolTip(LibraryTexts::filterButtonHelp(filters));
    if (state.showingFilterPopover() && !m_popover) {
        m_popover = new PromptFilterPopover(&state, this);
        m_popover->setAttribute(Qt::WA_DeleteOnClose);
        m_popover->move(m_filter->mapToGlobal(QPoint(0, m_filter->height())));
        m_popover->show();
    } else if (!state.showingFilterPopover() && m_popover) {
        m_popover->close();
    }

    m_sort->setText(QStringLiteral("Sort: %1 ⌄").arg(PromptSorts::label(state.listSort())));
    for (QAction* action : m_sort->menu()->actions())
        action->setChecked(action->data().toInt() == int(state.listSort()));

    const bool bulk = state.bulkMode();
    m_bulkToggle->setText(bulk ? QStringLiteral("Done") : QStringLiteral("Select"));
    m_bulkToggle->setIcon(theme::SymbolImage::icon(bulk ? "checkmark.circle.fill" : "checklist"));
    m_bulkToggle->setToolTip(bulk ? QStringLiteral("Exit bulk select")
                                  : QStringLiteral("Select multiple prompts to act on"));
    m_bulkBar->setVisible(bulk);
    if (m_delegate->showsCopyButton() == bulk) {
        m_delegate->setShowsCopyButton(!bulk);
        m_list->setSelectionMode(bulk ? QAbstractItemView::MultiSelection
                                      : QAbstractItemView::SingleSelection);
        m_list->viewport()->update();
    }
    if (m_search->text() != state.searchQuery())
        m_search->setText(state.searchQuery());
    refreshSyncStatus();
    syncSelectionFromState();
}

void PromptListView::syncSelectionFromState() {
    LibraryWindowState& state = m_controller->state();
    QItemSelection wanted;
    if (state.bulkMode()) {
        for (qint64 id : state.bulkSelection()) {
            const int row = m_model->rowOf(id);
            if (row >= 0)
                wanted.select(m_model->index(row), m_model->index(row));
        }
    } else if (state.selectedPromptID()) {
        const int row = m_model->rowOf(*state.selectedPromptID());
        if (row >= 0)
            wanted.select(m_model->index(row), m_model->index(row));
    }
    QItemSelectionModel* selection = m_list->selectionModel();
    if (selection->selection() == wanted)
        return;
    m_applyingSelection = true;
    selection->select(wanted, QItemSelectionModel::ClearAndSelect);
    m_applyingSelection = false;
}

void PromptListView::selectionEdited() {
    // While the model moves to a new list its rows are partly old, partly new: the selection is
    // put back from the state once it is done.
    if (m_applyingSelection || m_model->isUpdating())
        return;
    LibraryWindowState& state = m_controller->state();
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    if (state.bulkMode()) {
        // Ids the list does not show stay selected.
        QSet<qint64> ids = state.bulkSelection();
        for (const core::CachedPromptPtr& p : state.visiblePrompts())
            ids.remove(p->id());
        for (const QModelIndex& index : rows)
            ids.insert(m_model->promptAt(index)->id());
        state.setBulkSelection(ids);
    } else if (!rows.isEmpty()) {
        state.pickPrompt(m_model->promptAt(rows.first())->id());
    }
}

QMenu* PromptListView::contextMenuFor(qint64 promptId, QWidget* parent) {
    const core::CachedPromptPtr p = m_controller->store()->prompt(promptId);
    if (!p)
        return nullptr;
    LibraryWindowController* c = m_controller;
    auto* menu = new QMenu(parent);
    QAction* copy = menu->addAction(theme::SymbolImage::icon("doc.on.doc"), QStringLiteral("Copy"), this,
                                    [c, p] { c->copyPrompt(p); });
    copy->setShortcut(QKeySequence(QStringLiteral("Ctrl+Return")));
    QAction* fill = menu->addAction(theme::SymbolImage::icon("curlybraces"),
                                    menuText(QStringLiteral("Fill Variables & Copy…")), this,
                                    [c, id = p->id()] { c->state().setSelectedPromptID(id); });
    fill->setEnabled(!core::PromptParsing::variableNames(p->promptText()).isEmpty());
    menu->addSeparator();
    menu->addAction(QStringLiteral("Duplicate"), this, [c, p] { c->duplicate(p); });
    QAction* open =
        menu->addAction(QStringLiteral("Open in New Window"), this, [c, p] { c->openInNewWindow(p); });
    open->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+O")));
    open->setEnabled(bool(c->openPromptWindow));
    menu->addSeparator();
    menu->addAction(p->favorite() ? QStringLiteral("Unfavorite") : QStringLiteral("Favorite"), this,
                    [c, p] { c->toggleFavorite(p); });
    menu->addAction(p->pinned() ? QStringLiteral("Unpin") : QStringLiteral("Pin"), this,
                    [c, p] { c->togglePin(p); });
    menu->addAction(p->archived() ? QStringLiteral("Unarchive") : QStringLiteral("Archive"), this,
                    [c, p] { c->toggleArchive(p); });
    menu->addSeparator();
    if (c->state().selectedScope() == LibraryScope::trash) {
        menu->addAction(QStringLiteral("Restore"), this, [c, p] { c->restore(p); });
        menu->addAction(QStringLiteral("Delete Permanently"), this, [c, p] { c->deletePermanently(p); });
    } else {
        menu->addAction(QStringLiteral("Move to Trash"), this, [c, p] { c->moveToTrash(p); });
    }
    return menu;
}

void PromptListView::showContextMenu(const QPoint& pos) {
    if (m_controller->state().bulkMode())
        return;
    const core::CachedPromptPtr p = m_model->promptAt(m_list->indexAt(pos));
    if (!p)
        return;
    QMenu* menu = contextMenuFor(p->id(), this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_list->viewport()->mapToGlobal(pos));
}

void PromptListView::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void PromptListView::dropEvent(QDropEvent* event) {
    m_controller->importDropped(event->mimeData()->urls());
    event->acceptProposedAction();
}

} // namespace cadrel::app
