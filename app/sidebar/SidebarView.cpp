/*
 * Builds the library window's sidebar and keeps it in step with the data behind it. buildLayout
 * creates the fixed widgets once; the refresh methods fill in counts, selection, collection tree,
 * tag chips and footer. Store, settings and user changes set bits in m_stale, and a zero-delay
 * timer redraws those parts together. Selection changes take a lighter path that compares with
 * what was last drawn. Clicks write to the window state or emit requests, and the signals that
 * follow bring the redraw. During a collection drag these redraws wait, because rebuilding the
 * tree deletes its rows.
 */
#include "app/sidebar/SidebarView.h"

#include "theme/ThemeBinding.h"

#include "app/common/AppNotifications.h"

#include "app/common/LibraryIndex.h"
#include "app/library-model/LibrarySheet.h"
#include "app/library-model/LibraryWindowState.h"
#include "app/settings/AppSettings.h"
#include "app/sidebar/CollectionActions.h"
#include "app/sidebar/CollectionTree.h"
#include "app/sidebar/CollectionTreeRow.h"
#include "app/sidebar/EditCollectionSheet.h"
#include "app/sidebar/SidebarAccount.h"
#include "app/sidebar/SidebarRow.h"
#include "app/sidebar/SidebarSelection.h"
#include "app/sidebar/SidebarSmartLists.h"
#include "app/sidebar/SidebarTagChip.h"
#include "app/sidebar/SidebarTags.h"
#include "core/api/AuthService.h"
#include "core/store/LibraryStore.h"
#include "theme/FlowLayout.h"
#include "theme/MacDesignTokens.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace cadrel::app {

namespace Tokens = theme::MacDesignTokens;
using theme::TextStyles::systemFont;

namespace {

// The label's text follows the appearance of the sidebar it sits in.
void bindTextColor(QWidget* sidebar, QWidget* label, QColor (*color)(const QPalette&)) {
    theme::ThemeBinding::bindColor(sidebar, label, QPalette::WindowText, color);
}

// Refreshes run from the event loop (or explicitly), never inside a child's own event handler, so
// the children can go at once.
void clearLayout(QWidget* container) {
    // A widget accepts no second layout while it has one, so the old one goes first. Deleting a
    // layout leaves its widgets alive, hence the separate deletion of the children.
    delete container->layout();
    qDeleteAll(container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

// What a refresh redraws.
enum SidebarPart : unsigned { countsPart = 1, treePart = 2, tagsPart = 4, footerPart = 8 };

} // namespace

SidebarView::SidebarView(const SidebarServices& services, LibraryWindowState& window, QWidget* parent)
    : QWidget(parent), m_services(services), m_store(services.store), m_window(window),
      m_settings(services.settings), m_auth(services.auth),
      m_actions(new CollectionActions(services.writes, services.settings, window, this)) {
    // The widgets must exist before the first refresh, as the refresh methods use m_tree, m_tags
    // and the rows without a null test.
    buildLayout();
    // Each source redraws only its part: a pull saves hundreds of times, and prompts reach the
    // sidebar only as the index's counts and tags.
    connect(&m_store, &core::LibraryStore::changed, this, [this](const core::StoreChanges& changes) {
        if (changes.touchesCollections())
            scheduleRefresh(treePart);
    });
    // The index already tells of a burst of saves once, from the event loop.
    connect(&m_services.index, &LibraryIndex::promptsChanged, this, [this] {
        // Index changes are redrawn at once outside a drag. During one, their bits wait in m_stale
        // until setDragging(false) schedules the refresh that takes them.
        if (m_dragging)
            m_stale |= countsPart | tagsPart;
        else
            refreshParts(countsPart | tagsPart);
    });
    connect(&m_window, &LibraryWindowState::listInputsChanged, this, &SidebarView::scheduleSelectionRefresh);
    connect(&m_window, &LibraryWindowState::sectionChanged, this, &SidebarView::scheduleSelectionRefresh);
    // Expanding or collapsing changes which rows exist, so the tree is rebuilt rather than
    // updated.
    connect(&m_settings, &AppSettings::expandedCollectionIDsChanged, this,
            [this] { scheduleRefresh(treePart); });
    if (m_auth)
        connect(m_auth, &core::AuthService::currentUserChanged, this,
                [this] { scheduleRefresh(footerPart); });
    // Called directly instead of scheduled, so the sidebar is already filled when the constructor
    // returns.
    refresh();
}

SidebarView::~SidebarView() = default;

// Creates the parts that live as long as the sidebar. m_tree and m_tags start as empty containers,
// and refreshes replace their children while the containers keep their place in the layout.
void SidebarView::buildLayout() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* scroll = new QScrollArea(this);
    // The content follows the width of the viewport. With the horizontal scroll bar off as well,
    // long titles and tags have to be shortened to fit.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(0);

    addHeader(layout, QStringLiteral("Smart Lists"));
    for (LibraryScope scope : SidebarSmartLists::smartListRows())
        addScopeRow(layout, scope);

    addHeader(layout, QStringLiteral("Collections"));
    m_tree = new QWidget(content);
    layout->addWidget(m_tree);
    auto* newCollection = new QPushButton(QStringLiteral("+  New Collection"), content);
    newCollection->setFlat(true);
    newCollection->setCursor(Qt::PointingHandCursor);
    newCollection->setFont(systemFont(12, QFont::Medium));
    // The style sheet pins the button's palette: it follows the application's.
    theme::ThemeBinding::bindApplication(newCollection, [newCollection] {
        newCollection->setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; border: none; padding: 4px 14px; "
                           "color: %1; }")
                .arg(Tokens::blueText().resolve(QApplication::palette()).name()));
    });
    // No parent is given here; the "add child" request of a tree row passes its own id instead.
    connect(newCollection, &QPushButton::clicked, this,
            [this] { presentSheet(CollectionSheetMode::create(std::nullopt)); });
    m_newCollection = newCollection;
    layout->addWidget(newCollection);

    addHeader(layout, QStringLiteral("Tools"));
    m_playground =
        new SidebarRow(QStringLiteral("Playground"), QStringLiteral("bolt.fill"), Tokens::orange(), content);
    connect(m_playground, &SidebarRow::clicked, this, &SidebarView::openPlayground);
    layout->addWidget(m_playground);
    m_stitches = new SidebarRow(QStringLiteral("Stitches"), QStringLiteral("link"), std::nullopt, content);
    connect(m_stitches, &SidebarRow::clicked, this, [this] { SidebarSelection::selectStitches(m_window); });
    layout->addWidget(m_stitches);
    m_insights =
        new SidebarRow(QStringLiteral("Insights"), QStringLiteral("chart.bar.fill"), std::nullopt, content);
    // Insights opens a sheet and leaves the section alone, so this row is never marked as
    // selected.
    connect(m_insights, &SidebarRow::clicked, this,
            [this] { m_window.setShowing(LibrarySheet::stats, true); });
    layout->addWidget(m_insights);
    for (LibraryScope scope : SidebarSmartLists::toolRows())
        addScopeRow(layout, scope);

    // The header is kept because refreshTags hides it together with the chips when there are no
    // tags.
    m_tagsHeader = addHeader(layout, QStringLiteral("Tags"));
    m_tags = new QWidget(content);
    layout->addWidget(m_tags);
    // The stretch takes up spare height, so that the rows stay together at the top.
    layout->addStretch(1);
    scroll->setWidget(content);
    // With the only stretch factor in this layout, the scroll area gets the height that the
    // hairline and the footer leave, and the footer stays at the bottom.
    outer->addWidget(scroll, 1);

    auto* hairline = new QFrame(this);
    hairline->setFixedHeight(1);
    hairline->setAutoFillBackground(true);
    theme::ThemeBinding::bindColor(this, hairline, QPalette::Window,
                                   [](const QPalette& p) { return Tokens::hairline().resolve(p); });
    outer->addWidget(hairline);
    outer->addWidget(buildFooter());
}

QLabel* SidebarView::addHeader(QVBoxLayout* layout, const QString& title) {
    auto* header = new QLabel(title.toUpper(), layout->parentWidget());
    QFont font = systemFont(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    header->setFont(font);
    header->setContentsMargins(14, 14, 14, 4);
    bindTextColor(this, header, &theme::SystemColors::tertiaryLabel);
    layout->addWidget(header);
    return header;
}

// Creates a row without a count and registers it by scope. refreshCounts goes through m_scopeRows,
// so a row missing from it would show neither a count nor a selection.
SidebarRow* SidebarView::addScopeRow(QVBoxLayout* layout, LibraryScope scope) {
    auto* row = new SidebarRow(LibraryScopes::title(scope), LibraryScopes::icon(scope), std::nullopt,
                               layout->parentWidget());
    connect(row, &SidebarRow::clicked, this,
            [this, scope] { SidebarSelection::selectScope(m_window, scope); });
    m_scopeRows.insert(scope, row);
    layout->addWidget(row);
    return row;
}

// Builds both states of the footer, the "Sign in" button and the account row. refreshFooter later
// shows one and hides the other.
QWidget* SidebarView::buildFooter() {
    m_footer = new QWidget(this);
    auto* footerLayout = new QVBoxLayout(m_footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);

    auto* signIn = new QPushButton(QStringLiteral("Sign in"), m_footer);
    signIn->setFlat(true);
    signIn->setFont(systemFont(13, QFont::DemiBold));
    // The colour is written into the style sheet as a fixed value, so the sheet is set again when
    // the appearance changes. HexArgb keeps the alpha, which the plain name() would drop.
    theme::ThemeBinding::bind(m_footer, [footer = m_footer, signIn] {
        signIn->setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; border: none; padding: 8px 10px; color: %1; }")
                .arg(theme::SystemColors::label(footer->palette()).name(QColor::HexArgb)));
    });
    connect(signIn, &QPushButton::clicked, this, &SidebarView::signOutRequested);
    m_signIn = signIn;
    footerLayout->addWidget(signIn);

    m_account = new QWidget(m_footer);
    // A plain QWidget has no clicked signal, so its mouse events are watched in eventFilter.
    m_account->installEventFilter(this);
    m_account->setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(m_account);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    m_avatar = new QLabel(m_account);
    m_avatar->setFixedSize(26, 26);
    m_avatar->setAlignment(Qt::AlignCenter);
    m_avatar->setFont(systemFont(11, QFont::Bold));
    QColor avatarFill = Tokens::blue();
    avatarFill.setAlphaF(0.85);
    // The radius of 13 is half of the fixed size of 26, which makes the avatar a circle.
    m_avatar->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: 13px; }")
                                .arg(avatarFill.name(QColor::HexArgb)));
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    m_accountName = new QLabel(m_account);
    m_accountName->setFont(systemFont(13, QFont::DemiBold));
    m_accountEmail = new QLabel(m_account);
    m_accountEmail->setFont(systemFont(11));
    bindTextColor(this, m_accountEmail, &theme::SystemColors::secondaryLabel);
    names->addWidget(m_accountName);
    names->addWidget(m_accountEmail);
    m_accountMenu = new QToolButton(m_account);
    m_accountMenu->setText(QStringLiteral("…"));
    m_accountMenu->setAutoRaise(true);
    m_accountMenu->setFixedSize(24, 24);
    m_accountMenu->setToolTip(QStringLiteral("Account menu"));
    // The button has no action of its own: pressing it opens the menu at once.
    m_accountMenu->setPopupMode(QToolButton::InstantPopup);
    // A style sheet of its own (no menu arrow) keeps the palette the button was first drawn with: its
    // text colour is part of the sheet, set again at every appearance change.
    theme::ThemeBinding::bind(m_account, [this] {
        m_accountMenu->setStyleSheet(
            QStringLiteral("QToolButton { color: %1; } QToolButton::menu-indicator { image: none; }")
                .arg(theme::SystemColors::label(m_account->palette()).name(QColor::HexArgb)));
    });
    auto* menu = new QMenu(m_accountMenu);
    QAction* settingsAction =
        menu->addAction(QStringLiteral("Settings…"), this, &SidebarView::openSettingsRequested);
    // Shown here; Ctrl+, itself belongs to the application's Preferences… item.
    settingsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // Confines the key to the menu widget having focus, so that it does not compete with the
    // application's own item for the same keys.
    settingsAction->setShortcutContext(Qt::WidgetShortcut);
    menu->addAction(QStringLiteral("Browse Templates…"), this,
                    [this] { m_window.setShowing(LibrarySheet::templates, true); });
    menu->addAction(QStringLiteral("Library Stats…"), this,
                    [this] { m_window.setShowing(LibrarySheet::stats, true); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Export Library…"), this, &SidebarView::exportLibraryRequested);
    menu->addAction(QStringLiteral("Import Library…"), this, &SidebarView::importLibraryRequested);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Onboarding…"), this,
                    [this] { m_window.setShowing(LibrarySheet::onboarding, true); });
    QAction* shortcuts = menu->addAction(QStringLiteral("Keyboard Shortcuts…"), this,
                                         [this] { m_window.setShowing(LibrarySheet::shortcutsHelp, true); });
    shortcuts->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Slash));
    menu->addSeparator();
    menu->addAction(QStringLiteral("Sign out"), this, &SidebarView::signOutRequested);
    // setMenu does not take ownership; the menu is deleted with the button because the button is
    // its parent.
    m_accountMenu->setMenu(menu);
    row->addWidget(m_avatar);
    // The names take the spare width, which keeps the menu button at the right edge.
    row->addLayout(names, 1);
    row->addWidget(m_accountMenu);
    footerLayout->addWidget(m_account);
    return m_footer;
}

bool SidebarView::eventFilter(QObject* watched, QEvent* event) {
    // A click on the signed-in footer outside its menu button opens Settings.
    if (watched == m_account && event->type() == QEvent::MouseButtonRelease) {
        emit openSettingsRequested();
        // The release ends here and gets no further handling by the account widget.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Collects parts to redraw and starts at most one timer for them. Tree (2) and then footer (8) in
// the same turn of the event loop make m_stale 10 and lead to one refresh. The delay also lets a
// row's signal handler finish before refreshTree deletes that row.
void SidebarView::scheduleRefresh(unsigned parts) {
    const bool scheduled = m_refreshScheduled;
    m_refreshScheduled = true;
    m_stale |= parts;
    if (scheduled)
        return;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the redraw, so that a change arriving during it can start a new timer.
        m_refreshScheduled = false;
        // A drag holds its parts until it ends (setDragging schedules them again).
        if (!m_dragging)
            refreshParts(std::exchange(m_stale, 0u));
    });
}

// Redraws everything now, without comparing with what is shown. A timer still pending then finds
// m_stale empty and redraws nothing. There is no test of m_dragging here, so it must not be called
// during a drag, when the tree rows have to stay.
void SidebarView::refresh() {
    m_stale = 0;
    refreshCounts();
    refreshTree();
    refreshTags();
    refreshFooter();
}

// Each bit is tested by itself, so any combination works: 5 redraws the counts and checks the
// tags.
void SidebarView::refreshParts(unsigned parts) {
    if (parts & countsPart)
        refreshCounts();
    if (parts & treePart)
        refreshTree();
    if (parts & tagsPart) {
        // The chips are rebuilt only when the tags shown change.
        if (m_services.index.recentTags(SidebarTags::maximumChips) != m_tagsShown)
            refreshTags();
    }
    if (parts & footerPart)
        refreshFooter();
}

// One click can change several inputs, as selectScope does with section, scope and collection; the
// flag merges them into one redraw. It runs from the event loop because a click on a tree row or
// chip leads here, and the redraw may delete the very widget that is still emitting.
void SidebarView::scheduleSelectionRefresh() {
    if (m_selectionRefreshScheduled)
        return;
    m_selectionRefreshScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_selectionRefreshScheduled = false;
        if (!m_dragging && !m_refreshScheduled)
            refreshSelection();
    });
}

// Updates the highlights at the lowest cost. Counts are always set, as the rows ignore equal
// values, while the tree and the chips are rebuilt only when their selection differs from the one
// last drawn.
void SidebarView::refreshSelection() {
    refreshCounts();
    if (m_window.selectedCollectionID() != m_treeSelection)
        refreshTree();
    // Collected in the order of m_tagsShown, just as refreshTags fills m_activeTags, so the two
    // lists can be compared directly.
    QStringList active;
    for (const QString& tag : std::as_const(m_tagsShown)) {
        if (SidebarTags::isActive(tag, m_window.searchQuery()))
            active.append(tag);
    }
    // The search text can change with every key typed. For a tag "work", going from "#wo" to
    // "#wor" keeps the chips, and reaching "#work" rebuilds them.
    if (active != m_activeTags)
        refreshTags();
}

// Sets the selection as well as the counts, for the smart lists and for the scope rows among the
// tools.
void SidebarView::refreshCounts() {
    const LibraryIndex::SmartListCounts& counts = m_services.index.smartListCounts();
    for (auto it = m_scopeRows.cbegin(); it != m_scopeRows.cend(); ++it) {
        it.value()->setCount(SidebarSmartLists::count(it.key(), counts));
        it.value()->setSelected(SidebarSelection::isScopeSelected(m_window, it.key()));
    }
    // Stitches is a section and not a scope, so it has no entry in m_scopeRows and is compared
    // separately.
    m_stitches->setSelected(m_window.section() == LibrarySection::stitches);
}

// Rebuilds all tree rows from the store's collections, since a row gets its node, selection and
// drop handler when it is constructed.
void SidebarView::refreshTree() {
    clearLayout(m_tree);
    auto* layout = new QVBoxLayout(m_tree);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const CollectionTree tree(m_store.allCollections());
    // Recorded before the early return for an empty tree; otherwise refreshSelection would compare
    // with an outdated value and rebuild needlessly.
    m_treeSelection = m_window.selectedCollectionID();
    // clearLayout has just deleted any earlier label, so the old pointer must not stay.
    m_emptyTree = nullptr;
    if (tree.collections().isEmpty()) {
        m_emptyTree = new QLabel(QStringLiteral("No collections yet"), m_tree);
        m_emptyTree->setFont(systemFont(12));
        m_emptyTree->setContentsMargins(14, 4, 14, 4);
        bindTextColor(this, m_emptyTree, &theme::SystemColors::tertiaryLabel);
        layout->addWidget(m_emptyTree);
        return;
    }
    const std::optional<qint64> selected = m_window.selectedCollectionID();
    // Only the nodes returned for the expanded ids get a row, which is why a change of those ids
    // schedules the tree part.
    for (const CollectionTreeNode& node : tree.visibleNodes(m_settings.expandedCollectionIDs())) {
        const core::CachedCollectionPtr collection = node.collection;
        // The handlers below capture id or collection by value: the node and the tree are gone by
        // the time the user clicks.
        const qint64 id = collection->id();
        auto* row = new CollectionTreeRow(
            node, selected == id,
            [this, id](qint64 dragged, CollectionDropPosition position) {
                // The row's own id is the target and dragged is the collection dropped on it; the
                // result goes back to the row.
                return m_actions->moveCollection(dragged, id, position);
            },
            m_tree);
        connect(row, &CollectionTreeRow::selectRequested, this,
                [this, id] { SidebarSelection::selectCollection(m_window, id); });
        connect(row, &CollectionTreeRow::toggleExpandRequested, this,
                [this, id] { m_actions->toggleExpanded(id); });
        connect(row, &CollectionTreeRow::editRequested, this,
                [this, collection] { presentSheet(CollectionSheetMode::edit(collection)); });
        connect(row, &CollectionTreeRow::addChildRequested, this,
                [this, id] { presentSheet(CollectionSheetMode::create(id)); });
        connect(row, &CollectionTreeRow::deleteRequested, this,
                [this, collection] { m_actions->deleteCollection(collection); });
        connect(row, &CollectionTreeRow::dragActive, this, &SidebarView::setDragging);
        layout->addWidget(row);
    }
}

// Rebuilds the chips and records what they show. refreshParts compares later tags with
// m_tagsShown, and refreshSelection compares the matches with m_activeTags, so both must be
// updated here.
void SidebarView::refreshTags() {
    clearLayout(m_tags);
    auto* flow = new theme::FlowLayout(m_tags, 4);
    flow->setContentsMargins(12, 0, 12, 0);
    const QStringList tags = m_services.index.recentTags(SidebarTags::maximumChips);
    m_tagsShown = tags;
    m_activeTags.clear();
    // Without tags, both header and container disappear, so no empty section is left.
    m_tagsHeader->setVisible(!tags.isEmpty());
    m_tags->setVisible(!tags.isEmpty());
    for (const QString& tag : tags) {
        const bool active = SidebarTags::isActive(tag, m_window.searchQuery());
        if (active)
            m_activeTags.append(tag);
        // A chip takes its active state at construction and has no setter for it, so a changed
        // state needs new chips.
        auto* chip = new SidebarTagChip(tag, active, m_tags);
        connect(chip, &SidebarTagChip::tagTapped, this,
                [this](const QString& tapped) { m_window.tagTapped(tapped); });
        flow->addWidget(chip);
    }
}

void SidebarView::refreshFooter() {
    // Without an AuthService there is no user either, and the footer shows "Sign in".
    const std::optional<core::User> user = m_auth ? m_auth->currentUser() : std::nullopt;
    m_signIn->setVisible(!user);
    m_account->setVisible(user.has_value());
    if (!user)
        return;
    m_avatar->setText(SidebarAccount::initials(*user));
    m_accountName->setText(SidebarAccount::displayName(*user));
    m_accountEmail->setText(user->email.value_or(QString()));
    // A user without an email gets the name alone rather than a blank second line.
    m_accountEmail->setVisible(user->email.has_value());
}

QList<CollectionTreeRow*> SidebarView::treeRows() const {
    // The "No collections yet" label is a child too but has another type, so an empty tree gives
    // an empty list.
    return m_tree->findChildren<CollectionTreeRow*>(QString(), Qt::FindDirectChildrenOnly);
}

QList<SidebarTagChip*> SidebarView::tagChips() const {
    return m_tags->findChildren<SidebarTagChip*>(QString(), Qt::FindDirectChildrenOnly);
}

// Opens the collection editor for creating or editing and keeps at most one tracked in m_sheet; an
// earlier one is closed first.
void SidebarView::presentSheet(const CollectionSheetMode& mode) {
    if (m_sheet)
        m_sheet->close();
    // Set after the close above, because the finished handler of the earlier sheet resets
    // m_sheetMode.
    m_sheetMode = mode;
    // The mode's kind decides which argument is filled: editing passes the collection and no
    // parent, creating passes no collection and the optional parent.
    auto* sheet = new EditCollectionSheet(
        m_services.writes, m_services.sync,
        mode.kind == CollectionSheetMode::Kind::edit ? mode.collection : nullptr,
        mode.kind == CollectionSheetMode::Kind::create ? mode.parent : std::nullopt, window());
    // The sheet deletes itself once closed, so m_sheet has to be cleared when it finishes.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // A sheet that finishes after another has replaced it must not clear the newer one's
        // state.
        if (m_sheet == sheet) {
            m_sheet = nullptr;
            m_sheetMode.reset();
        }
    });
    m_sheet = sheet;
    // open() shows the sheet as window modal and returns at once, so the result arrives through
    // finished.
    sheet->open();
}

// Asks for the main window first, so that directly connected handlers have run before the
// notification for the pane is posted.
void SidebarView::openPlayground() {
    emit showMainWindowRequested();
    AppNotifications::post(AppNotification::openPlaygroundPane);
}

// Holds redraws while a row is dragged. At the end, scheduling the tree part also releases what
// has gathered: held counts and tags (5) plus the tree (2) make 7, all drawn by one timer. The row
// that reports the end is itself deleted by that rebuild, so it must not happen inside this call.
void SidebarView::setDragging(bool dragging) {
    m_dragging = dragging;
    if (!dragging)
        scheduleRefresh(treePart);
}

} // namespace cadrel::app
