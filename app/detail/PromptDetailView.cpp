/*
 * Shows one prompt in a scrolling column, with its title, description and tags above the prompt,
 * output and versions tabs, and turns clicks, keys and inline edits into work for the session. The
 * work runs in coroutines: it is counted in m_running when started, its result is applied if the
 * same prompt is still shown, and the count is lowered at the end. Changes come back through
 * refresh(), which pushes the current prompt into the child widgets after a switch of prompt, a
 * store change or finished work. An inline editor notes a stamp when it opens and hands it in when
 * it saves, so its begin method has to run before its commit. While shown, the view also filters
 * the application's key events for its own shortcuts.
 */
#include "app/detail/PromptDetailView.h"

#include "core/models/PromptParsing.h"

#include "app/common/AppNotifications.h"
#include "app/common/CoroutineGuard.h"
#include "app/common/PopupKeyGuard.h"
#include "app/common/TrashedPromptTexts.h"
#include "app/detail/ConflictBanner.h"
#include "app/detail/DetailActionBar.h"
#include "app/detail/DetailHeader.h"
#include "app/detail/DetailPayload.h"
#include "app/detail/DetailPlugins.h"
#include "app/detail/DetailStyle.h"
#include "app/detail/DetailTagsSection.h"
#include "app/detail/DetailTexts.h"
#include "app/detail/InlineEditRules.h"
#include "app/detail/PromptBodyTextView.h"
#include "app/detail/PromptTextPanel.h"
#include "app/detail/SourceLink.h"
#include "app/detail/TabKeyRule.h"
#include "app/output-editing/SampleOutputView.h"
#include "app/outputs/OutputActions.h"
#include "app/settings/AppSettings.h"
#include "core/store/LibraryStore.h"
#include "core/store/PromptPayload.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/SyncEngine.h"
#include "theme/MacDesignTokens.h"
#include "theme/ThemeBinding.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadrel::app {

namespace M = theme::MacDesignTokens;

namespace {

// How long revealed text stays open: 60,000 ms is one minute, counted from the latest reveal,
// since starting a running timer begins it anew.
constexpr int kRevealMs = 60'000;
// How long a "saved" or "copied" mark stays before a single-shot timer takes it away: 2 seconds.
constexpr int kFlashMs = 2'000;
// Below this width of the view resizeEvent stacks the action bar above the title: 759 is stacked,
// 760 is side by side.
constexpr int kSideBySideWidth = 760;
// The room at the sides of the view's rows, and in a column narrower than kNarrowWidth.
constexpr int kInset = 28;
constexpr int kNarrowInset = 16;
constexpr int kNarrowWidth = 400;

// The banner and currentConflict() both look a conflict up by this key; the kind is part of it, so
// the id alone does not name an entry.
core::SyncEngine::ConflictKey promptKey(qint64 id) {
    return {core::SyncKind::prompt, id};
}

// Tells whether the focused widget needs the Left and Right keys for its own caret. keyAction()
// passes the answer to the tab rule, so a wrong "no" would make the arrows switch tabs while
// somebody is typing.
bool isTextInput(const QWidget* widget) {
    if (!widget)
        return false;
    if (qobject_cast<const QLineEdit*>(widget))
        return true;
    // A plain text view that is read-only and selectable by mouse alone has no use for the arrows,
    // so it does not count. One whose text can be selected from the keyboard does, even when
    // read-only.
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly() || plain->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard);
    // These two are matched by class name through the meta-object, which also covers their
    // subclasses and needs no header of theirs. Unlike the plain text case, a read-only QTextEdit
    // counts as an input here.
    return widget->inherits("QTextEdit") || widget->inherits("QAbstractSpinBox");
}

// Stands in for a tab or a sheet whose plugin was not supplied. The box belongs to `parent`; the
// stretch at the end keeps both labels at the top however tall the tab is.
QWidget* placeholder(const QString& title, const QString& text, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 24, 0, 24);
    QLabel* heading = DetailStyle::plainLabel(title, box);
    heading->setFont(DetailStyle::font(15, QFont::DemiBold));
    heading->setAlignment(Qt::AlignCenter);
    QLabel* body = DetailStyle::plainLabel(text, box);
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    column->addWidget(heading);
    column->addWidget(body);
    column->addStretch(1);
    return box;
}

// Runs a session task and hands its result to `done` only while the view still exists and still
// shows the prompt the task was started for; `end` runs whenever the view still exists.
template <typename T>
QCoro::Task<> finish(PromptDetailView* view, qint64 promptId, QCoro::Task<T> task,
                     std::function<void(PromptDetailView&, const T&)> done,
                     std::function<void(PromptDetailView&)> end) {
    // The view is a bare pointer, so nothing may touch it after this await until a result is known
    // to be there: an empty one means the view is gone. The task and both functions are parameters
    // by value, held in the coroutine's frame, and so outlive the call that passed them.
    const std::optional<T> result = co_await whileAlive(view, std::move(task));
    if (!result)
        co_return;
    // A result for prompt 7 that arrives while prompt 9 is shown is dropped here, but `end` below
    // still runs, so a count or busy flag raised before the start is lowered again.
    if (view->prompt() && view->prompt()->id() == promptId)
        done(*view, *result);
    // Runs after `done` on purpose: a refresh made in `end` then sees the editors that `done` has
    // closed. The tags depend on this, as refresh() leaves them alone while they are being edited.
    end(*view);
}

} // namespace

// Builds the column, wires the child widgets to the methods below and shows the first prompt. The
// children created without a parent are adopted when they are put into a layout, scroll area or
// stack here, so one that is left out of all of them would have no owner.
PromptDetailView::PromptDetailView(const DetailServices& services, core::CachedPromptPtr prompt,
                                   std::function<void()> onEditRequested, QWidget* parent)
    : QWidget(parent), m_services(services), m_onEditRequested(std::move(onEditRequested)),
      m_banner(new ConflictBanner(this)), m_scroll(new QScrollArea(this)), m_header(new DetailHeader),
      m_actions(new DetailActionBar), m_conflictLabel(new QLabel), m_error(new QLabel),
      m_tags(new DetailTagsSection), m_tabContent(new QStackedWidget), m_panel(new PromptTextPanel),
      m_revealTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("promptDetailView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_banner);
    outer->addWidget(m_scroll, 1);
    m_banner->hide();
    connect(m_banner, &ConflictBanner::keepMine, this, &PromptDetailView::keepMine);
    connect(m_banner, &ConflictBanner::useServer, this, &PromptDetailView::useServer);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("detailContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // A plain QBoxLayout rather than a QHBoxLayout, because resizeEvent turns its direction when
    // the view gets narrow.
    auto* headerRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_headerRow = headerRow;
    headerRow->setContentsMargins(kInset, 22, kInset, 4);
    // Rows listed here get their side margins rewritten by resizeEvent. A new row built with
    // kInset has to be appended as well, or it keeps the wide margin in a narrow column and no
    // longer lines up with the rest.
    m_insetRows.append(headerRow);
    headerRow->setSpacing(12);
    headerRow->addWidget(m_header, 1, Qt::AlignTop);
    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    right->addWidget(m_actions, 0, Qt::AlignRight);
    m_conflictLabel->setObjectName(QStringLiteral("conflictLabel"));
    m_conflictLabel->setTextFormat(Qt::PlainText);
    m_conflictLabel->setText(QStringLiteral("\u26A0 Conflict"));
    m_conflictLabel->setFont(DetailStyle::font(10));
    m_conflictLabel->hide();
    right->addWidget(m_conflictLabel, 0, Qt::AlignRight);
    right->addStretch(1);
    headerRow->addLayout(right);
    column->addLayout(headerRow);

    m_error->setObjectName(QStringLiteral("detailError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->hide();
    auto* errorRow = new QHBoxLayout;
    errorRow->setContentsMargins(kInset, 6, kInset, 0);
    m_insetRows.append(errorRow);
    errorRow->addWidget(m_error);
    column->addLayout(errorRow);

    auto* tagsRow = new QVBoxLayout;
    tagsRow->setContentsMargins(kInset, 14, kInset, 0);
    m_insetRows.append(tagsRow);
    tagsRow->addWidget(m_tags);
    column->addLayout(tagsRow);

    auto* stripRow = new QVBoxLayout;
    stripRow->setContentsMargins(kInset, 12, kInset, 0);
    m_insetRows.append(stripRow);
    stripRow->addWidget(buildTabStrip());
    column->addLayout(stripRow);

    auto* contentRow = new QVBoxLayout;
    contentRow->setContentsMargins(kInset, 18, kInset, 24);
    m_insetRows.append(contentRow);
    m_tabContent->addWidget(m_panel);
    contentRow->addWidget(m_tabContent);
    // The tab takes the height the column has: a long body or output reads through the whole
    // column, not a fixed box with its own scroll bar.
    column->addLayout(contentRow, 1);

    m_scroll->setWidget(content);
    m_scroll->setWidgetResizable(true);
    // With the horizontal bar switched off below, content wider than the viewport would be cut off
    // with no way to reach it; minimumSizeHint() keeps the view wide enough for that not to
    // happen.
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The fill goes through the palette, not a style sheet: a sheet would pin the content's palette
    // and every view inside would keep the appearance it was built in.
    for (QWidget* filled : {static_cast<QWidget*>(m_scroll->viewport()), content}) {
        filled->setAutoFillBackground(true);
        theme::ThemeBinding::bindColor(this, filled, QPalette::Window, [](const QPalette& palette) {
            return M::surfaceRaised().resolve(palette);
        });
    }

    connect(m_header, &DetailHeader::titleEditRequested, this, &PromptDetailView::beginTitleEdit);
    connect(m_header, &DetailHeader::titleCommitRequested, this, &PromptDetailView::commitTitle);
    connect(m_header, &DetailHeader::titleCancelRequested, this, &PromptDetailView::cancelTitleEdit);
    connect(m_header, &DetailHeader::descriptionEditRequested, this, &PromptDetailView::beginDescriptionEdit);
    connect(m_header, &DetailHeader::descriptionCommitRequested, this, &PromptDetailView::commitDescription);
    connect(m_header, &DetailHeader::descriptionCancelRequested, this,
            &PromptDetailView::cancelDescriptionEdit);
    connect(m_tags, &DetailTagsSection::editRequested, this, &PromptDetailView::beginTagsEdit);
    connect(m_tags, &DetailTagsSection::commitRequested, this, &PromptDetailView::commitTags);
    connect(m_tags, &DetailTagsSection::cancelRequested, this, &PromptDetailView::cancelTagsEdit);

    connect(m_actions, &DetailActionBar::favoriteToggled, this, &PromptDetailView::toggleFavorite);
    connect(m_actions, &DetailActionBar::copyRequested, this, &PromptDetailView::copyBody);
    connect(m_actions, &DetailActionBar::editRequested, this, &PromptDetailView::requestEdit);
    connect(m_actions, &DetailActionBar::playgroundRequested, this, &PromptDetailView::testInPlayground);
    connect(m_actions, &DetailActionBar::pinToggled, this, &PromptDetailView::togglePin);
    connect(m_actions, &DetailActionBar::archiveToggled, this, &PromptDetailView::toggleArchive);
    connect(m_actions, &DetailActionBar::sensitiveToggled, this, &PromptDetailView::toggleSensitive);
    connect(m_actions, &DetailActionBar::historyRequested, this, &PromptDetailView::showHistory);
    connect(m_actions, &DetailActionBar::saveAsTemplateRequested, this, &PromptDetailView::saveAsTemplate);
    // The flag goes up before the chooser opens, because getOpenFileName runs an event loop of its
    // own and the action bar stays alive behind it. An empty path means the chooser was cancelled,
    // so the flag is taken back; otherwise insertImage() takes over and lowers it when the upload
    // ends.
    connect(m_actions, &DetailActionBar::insertImageRequested, this, [this] {
        m_uploadingImage = true;
        m_actions->setUploadingImage(true);
        const QString path = QFileDialog::getOpenFileName(
            this, QStringLiteral("Choose an image to upload (\u2264 10 MB)"), QString(),
            QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.bmp *.webp)"));
        if (path.isEmpty()) {
            m_uploadingImage = false;
            m_actions->setUploadingImage(false);
            return;
        }
        insertImage(path);
    });
    const DetailPlugins& plugins = m_services.plugins;
    connect(m_actions, &DetailActionBar::shareRequested, this, &PromptDetailView::share);
    connect(m_actions, &DetailActionBar::variantsRequested, this,
            [this, &plugins] { presentSheet(QStringLiteral("Generate Variants"), plugins.aiToolsSheet); });
    connect(m_actions, &DetailActionBar::evaluateRequested, this, [this, &plugins] {
        if (!plugins.evaluateSheet) {
            presentSheet(QStringLiteral("Evaluate Prompt"), {});
            return;
        }
        // The sheet keeps the rewrite callback for as long as it likes, so the callback holds a
        // QPointer, which turns null when the view is destroyed, and a late rewrite is then
        // ignored.
        QPointer<PromptDetailView> self(this);
        plugins.evaluateSheet(
            m_prompt,
            [self](const QString& rewrite) {
                if (self)
                    self->applyRewrite(rewrite);
            },
            this);
    });
    connect(m_panel, &PromptTextPanel::variablesRequested, this, &PromptDetailView::presentVariableFill);

    connect(m_panel, &PromptTextPanel::bodyDoubleClicked, this, [this] {
        if (!m_panel->wrapMode())
            beginInlineBodyEdit();
    });
    connect(m_panel, &PromptTextPanel::inlineSaveRequested, this, &PromptDetailView::commitInlineBody);
    connect(m_panel, &PromptTextPanel::inlineCancelRequested, this, &PromptDetailView::cancelInlineBodyEdit);
    connect(m_panel, &PromptTextPanel::revealRequested, this, &PromptDetailView::revealSensitiveContent);
    connect(m_panel, &PromptTextPanel::suggestRequested, this, &PromptDetailView::requestSuggestions);
    connect(m_panel, &PromptTextPanel::suggestionApplied, this, &PromptDetailView::applySuggestion);
    // Dismissing drops the result alone. The loading flag and any error are passed on as they are,
    // so the panel does not lose track of a request that is still running.
    connect(m_panel, &PromptTextPanel::suggestionsDismissed, this, [this] {
        m_improveResult.reset();
        m_panel->setSuggestState(m_improveLoading, m_improveResult, m_improveError, m_improveErrorDetail,
                                 m_prompt->promptText());
    });
    connect(m_panel, &PromptTextPanel::sourceOpenRequested, this, [this](const QUrl& url) {
        OutputActions::openInBrowser(url.toString(QUrl::FullyEncoded), this);
    });

    m_revealTimer->setSingleShot(true);
    // Hiding the text again needs the refresh: the panel learns about m_revealed through
    // setPrompt() and not by itself.
    connect(m_revealTimer, &QTimer::timeout, this, [this] {
        m_revealed = false;
        refresh();
    });

    m_panel->setFontSize(m_services.settings.promptBodyFontSize());
    connect(&m_services.settings, &AppSettings::promptBodyFontSizeChanged, this,
            [this] { m_panel->setFontSize(m_services.settings.promptBodyFontSize()); });
    // A conflict may appear or go away without the prompt itself changing, so the banner follows
    // the sync engine directly and does not wait for a store change.
    connect(&m_services.sync, &core::SyncEngine::conflictsChanged, this, &PromptDetailView::refreshConflict);
    connect(&m_services.store, &core::LibraryStore::changed, this, &PromptDetailView::storeChanged);
    // The session reports failed writes by prompt id, and the failure may belong to a prompt other
    // than the one shown; its message would mislead here, so it is skipped.
    connect(&m_services.session, &DetailSession::writeFailed, this,
            [this](qint64 id, const QString& message) {
                if (m_prompt && m_prompt->id() == id)
                    showWriteError(message);
            });

    // The prompt is set after the widgets and connections exist, since refresh() reaches into the
    // header, action bar, tags, panel and tab buttons.
    m_prompt = std::move(prompt);
    m_panel->setSuggestState(false, std::nullopt, std::nullopt, QString(), QString());
    refresh();
    // A null event asks for the first colouring: changeEvent() then skips the base class and the
    // check for the event type and goes straight to the style sheets.
    changeEvent(nullptr);
}

// The application's filter list has to be left here. When QWidget's own destructor hides a visible
// widget, the hideEvent() of this class is no longer reached.
PromptDetailView::~PromptDetailView() {
    if (m_filterInstalled)
        qApp->removeEventFilter(this);
}

// Widens the base hint to what the content needs plus the vertical scroll bar. If the content
// needs 380 and the bar takes 15, the hint is at least 395, so the bar can appear without pushing
// the content out of the viewport. The height is left as it is, because the column scrolls.
QSize PromptDetailView::minimumSizeHint() const {
    QSize hint = QWidget::minimumSizeHint();
    if (const QWidget* content = m_scroll->widget())
        hint.setWidth(
            std::max(hint.width(), content->minimumSizeHint().width() +
                                       style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll)));
    return hint;
}

// Creates the buttons without text; refreshTabs() and fitTabLabels() fill in labels and styles
// later. The buttons are appended in the order of DetailTabs::all(), and tabButton() relies on
// that order to find them.
QWidget* PromptDetailView::buildTabStrip() {
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("tabStrip"));
    auto* column = new QVBoxLayout(strip);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addStretch(1);
    for (DetailTab tab : DetailTabs::all()) {
        auto* button = new QToolButton(strip);
        button->setObjectName(QStringLiteral("tab_") + DetailTabs::rawValue(tab));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QToolButton::clicked, this, [this, tab] { setTab(tab); });
        row->addWidget(button);
        m_tabButtons.append(button);
    }
    row->addStretch(1);
    column->addLayout(row);
    auto* hairline = new QWidget(strip);
    hairline->setObjectName(QStringLiteral("tabHairline"));
    hairline->setFixedHeight(1);
    column->addWidget(hairline);
    m_tabStrip = strip;
    // The strip is watched for its own resizes, so the labels are fitted to the width it really
    // has. This filter is separate from the one that showEvent() installs on the application.
    strip->installEventFilter(this);
    return strip;
}

// Maps a tab to its button by position in DetailTabs::all(). QList::value() gives a null pointer
// for an index out of range, so this is null for a tab that has no button, for example before
// buildTabStrip() has run.
QToolButton* PromptDetailView::tabButton(DetailTab tab) const {
    return m_tabButtons.value(DetailTabs::all().indexOf(tab));
}

// Takes a new prompt, or a newer object for the same one. The same id keeps open editors, the
// reveal and suggestions as they are, so a sync in the background does not throw typed text away;
// another id, or null on either side, resets them first.
void PromptDetailView::setPrompt(core::CachedPromptPtr prompt) {
    const bool switched = !m_prompt || !prompt || m_prompt->id() != prompt->id();
    m_prompt = std::move(prompt);
    if (switched)
        resetInlineEditing();
    refresh();
}

// Clears what belongs to the prompt being left, so that neither a draft nor revealed text, a
// suggestion or an error shows up on the next one. The notes on what each editor opened on go too,
// or a later save could carry the stamp of another prompt.
void PromptDetailView::resetInlineEditing() {
    m_header->closeTitleEdit();
    m_header->closeDescriptionEdit();
    m_header->showTitleSaved(false);
    m_header->showDescriptionSaved(false);
    m_tags->closeEdit();
    m_tags->showSaved(false);
    m_panel->closeInlineEdit();
    m_panel->showSaved(false);
    m_revealed = false;
    m_improveResult.reset();
    m_improveError.reset();
    m_improveErrorDetail.clear();
    m_error->hide();
    m_lastOpened = Editor::none;
    m_openedOn.clear();
    // m_improveLoading is passed on and not cleared: a request for the earlier prompt may still be
    // running. Its result is dropped by finish(), and the end step of requestSuggestions() lowers
    // the flag.
    m_panel->setSuggestState(m_improveLoading, m_improveResult, m_improveError, m_improveErrorDetail,
                             QString());
}

QString PromptDetailView::navigationTitle() const {
    return m_prompt ? DetailTexts::displayTitle(m_prompt->title()) : QString();
}

// Gives the conflict's message for the shown prompt, or nothing when there is no prompt or no
// conflict. It asks the sync engine each time, so there is no copy here to keep up to date.
std::optional<QString> PromptDetailView::currentConflict() const {
    if (!m_prompt)
        return std::nullopt;
    if (const auto info = m_services.sync.conflict(promptKey(m_prompt->id())))
        return info->message;
    return std::nullopt;
}

// Pushes the state of m_prompt into the child widgets. It is called from many places and may run
// several times for one change, so each step has to be harmless when repeated. With no prompt it
// returns at once and leaves the widgets as they were.
void PromptDetailView::refresh() {
    if (!m_prompt)
        return;
    const core::CachedPrompt& p = *m_prompt;
    m_header->setPrompt(p);
    m_actions->setPrompt(p);
    // New tags are held back while the tag editor is open. They are caught up by the refresh after
    // a save, or by cancelTagsEdit().
    if (!m_tags->isEditing())
        m_tags->setTags(p.tags());
    m_panel->setPrompt(p, m_revealed);
    // The label follows the sync state stored in the prompt, while the banner in refreshConflict()
    // follows the engine's list of conflicts; the two have different sources and are set
    // separately.
    m_conflictLabel->setVisible(p.syncState() == core::SyncState::conflict);
    refreshTabs();
    refreshConflict();
    fetchFavicon();
    emit titleChanged(navigationTitle());
}

// Restyles the tab buttons for m_tab and the current palette, then fits their labels and brings
// the chosen page to the front. The colours are written into the style sheets as fixed values,
// which is why changeEvent() has to come through here after a palette change.
void PromptDetailView::refreshTabs() {
    for (DetailTab tab : DetailTabs::all()) {
        QToolButton* button = tabButton(tab);
        const bool selected = tab == m_tab;
        button->setChecked(selected);
        button->setFont(DetailStyle::font(13, selected ? QFont::DemiBold : QFont::Medium));
        button->setStyleSheet(
            QStringLiteral("QToolButton{color:%1;border:none;border-bottom:2px solid %2;"
                           "padding:6px 4px 4px 4px;background:transparent;}")
                .arg(DetailStyle::css(selected ? M::blueText().resolve(this) : DetailStyle::secondary(this)),
                     selected ? DetailStyle::css(M::blue()) : QStringLiteral("transparent")));
    }
    // Fitted after the fonts are set, since the selected tab is bolder and its size hint therefore
    // wider.
    fitTabLabels();
    showTabContent();
}

// Chooses between bare labels and labels with a glyph and, for versions, a count. With bare labels
// 240 wide, full ones 330 and a strip of 300, the minimum becomes 240, the full labels are tried,
// 300 is less than 330, and the last call puts the bare ones back.
void PromptDetailView::fitTabLabels() {
    if (!m_tabStrip || m_tabButtons.isEmpty())
        return;
    // Measuring has a side effect: the text is set on the real buttons, because the size hint
    // depends on it. The last call therefore decides what is seen, and the order of the calls
    // below matters.
    const auto labelWidths = [this](bool glyphs) {
        int width = 0;
        for (DetailTab tab : DetailTabs::all()) {
            QString text = DetailTabs::label(tab);
            if (glyphs)
                text = DetailTabs::glyph(tab) + QStringLiteral("  ") + text +
                       (tab == DetailTab::versions && m_prompt
                            ? QStringLiteral("  ") + DetailTexts::versionsCount(m_prompt->versionCount())
                            : QString());
            tabButton(tab)->setText(text);
            width += tabButton(tab)->sizeHint().width();
        }
        return width;
    };
    // The strip never asks for more than the bare labels: the column's narrowest width decides
    // what it shows, not the other way round.
    m_tabStrip->setMinimumWidth(labelWidths(false));
    if (m_tabStrip->width() >= labelWidths(true))
        return;
    labelWidths(false);
}

void PromptDetailView::setTab(DetailTab tab) {
    if (tab == m_tab)
        return;
    // The tab is stored and its page shown before the signal goes out, so a listener that asks the
    // view finds the new tab already in place.
    m_tab = tab;
    refreshTabs();
    emit tabChanged(tab);
}

// The output and versions tabs are built for the shown prompt when first opened.
void PromptDetailView::showTabContent() {
    // The two slots belong to the prompt they were built for. Another id deletes them, which also
    // takes them out of the stack, and they are built again on demand; a new object with the same
    // id keeps them, along with whatever is being edited inside.
    if (m_prompt && m_slotsPromptId != m_prompt->id()) {
        delete m_outputSlot;
        delete m_versionsSlot;
        m_outputSlot = nullptr;
        m_versionsSlot = nullptr;
        m_slotsPromptId = m_prompt->id();
    }
    const DetailPlugins& plugins = m_services.plugins;
    switch (m_tab) {
    case DetailTab::prompt:
        m_tabContent->setCurrentWidget(m_panel);
        return;
    // Built on the first visit and reused after that. refresh() comes through here as well, so
    // without the null check each refresh would add another page to the stack.
    case DetailTab::output:
        if (!m_outputSlot) {
            m_outputSlot =
                plugins.sampleOutputTab
                    ? plugins.sampleOutputTab(m_prompt, m_tabContent)
                    : placeholder(QStringLiteral("Sample Output"),
                                  QStringLiteral("Viewing and editing sample outputs is not available yet."),
                                  m_tabContent);
            m_tabContent->addWidget(m_outputSlot);
        }
        m_tabContent->setCurrentWidget(m_outputSlot);
        return;
    case DetailTab::versions:
        if (!m_versionsSlot) {
            m_versionsSlot =
                plugins.versionsTab
                    ? plugins.versionsTab(m_prompt, m_tabContent)
                    : placeholder(QStringLiteral("Versions"),
                                  QStringLiteral("Version history is not available yet."), m_tabContent);
            m_tabContent->addWidget(m_versionsSlot);
        }
        m_tabContent->setCurrentWidget(m_versionsSlot);
        return;
    }
}

// Shows the banner while the engine has a conflict recorded for this prompt and hides it
// otherwise, also when there is no prompt.
void PromptDetailView::refreshConflict() {
    const std::optional<core::SyncEngine::ConflictInfo> info =
        m_prompt ? m_services.sync.conflict(promptKey(m_prompt->id())) : std::nullopt;
    m_banner->setVisible(info.has_value());
    if (info)
        m_banner->setMessage(info->message, info->refused);
}

// Acts when the shown prompt was inserted or updated or the whole store was cleared. If the store
// no longer has the prompt, the view goes on with the object it holds. The pointer is replaced
// directly and not through setPrompt(), so open editors are left alone.
void PromptDetailView::storeChanged(const core::StoreChanges& changes) {
    if (!m_prompt)
        return;
    const qint64 id = m_prompt->id();
    if (changes.cleared || changes.prompts.updated.contains(id) || changes.prompts.inserted.contains(id)) {
        // A pull may have replaced the cached object: follow the store's current one.
        if (core::CachedPromptPtr current = m_services.store.prompt(id))
            m_prompt = current;
        refresh();
    }
}

// Calls `show` with true now and with false after kFlashMs. The view is the timer's context
// object, so the second call is dropped when the view is destroyed in between.
void PromptDetailView::flash(const std::function<void(PromptDetailView&, bool)>& show) {
    show(*this, true);
    QTimer::singleShot(kFlashMs, this, [this, show] { show(*this, false); });
}

void PromptDetailView::showWriteError(const QString& message) {
    // The write path's own words ("Couldn't save: the disk is full"); the edit stays open.
    m_error->setText(message);
    m_error->show();
}

// The common path for saving an edit: start the save, let `done` look at the outcome, then
// refresh. The stamp is an optional inside an optional, because "no stamp given" and "the prompt
// had no stamp" are different answers.
void PromptDetailView::saveThen(const core::PromptEdit& edit, SaveDone done,
                                std::optional<std::optional<QString>> madeOnStamp) {
    ++m_running;
    // The id is taken now, since the view may show another prompt by the time the save returns;
    // finish() compares the two.
    const qint64 id = m_prompt->id();
    m_error->hide();
    finish<DetailSession::SaveOutcome>(this, id,
                                       m_services.session.save(m_prompt, edit, std::move(madeOnStamp)),
                                       std::move(done), [](PromptDetailView& view) {
                                           --view.m_running;
                                           view.refresh();
                                           emit view.workFinished();
                                       });
}

// Like saveThen(), but for the operations that flip a state, so there is no edit or stamp to pass.
// A QCoro task begins to run when it is called, so the refresh before finish() already shows what
// the session changed before its first wait; the refresh at the end shows the final state.
void PromptDetailView::toggleThen(core::WriteOpKind kind) {
    ++m_running;
    const qint64 id = m_prompt->id();
    QCoro::Task<DetailSession::SaveOutcome> task = m_services.session.toggle(m_prompt, kind);
    refresh();
    finish<DetailSession::SaveOutcome>(
        this, id, std::move(task), [](PromptDetailView&, const DetailSession::SaveOutcome&) {},
        [](PromptDetailView& view) {
            --view.m_running;
            view.refresh();
            emit view.workFinished();
        });
}

// ---- header ----

QVariant PromptDetailView::fieldValue(Editor editor, const core::CachedPrompt& prompt) {
    switch (editor) {
    case Editor::title:
        return prompt.title();
    case Editor::description:
        return prompt.promptDescription().value_or(QString());
    case Editor::tags:
        return prompt.tags();
    case Editor::body:
        return prompt.promptText();
    case Editor::none:
        break;
    }
    return {};
}

// Remembers the prompt and the field's value at the moment the editor opens. Opening the same
// editor again replaces the earlier note, and closing it leaves the note in place until then or
// until the prompt is switched.
void PromptDetailView::noteOpened(Editor editor) {
    m_openedOn[editor] = std::make_unique<core::EditorStamp>(
        m_services.store, m_prompt,
        [editor](const core::CachedPrompt& prompt) { return fieldValue(editor, prompt); });
}

// Gives the stamp of the content that the edit was made on, not of what is shown by the time it is
// saved. If the editor left no note, the prompt's current stamp is used.
std::optional<QString> PromptDetailView::madeOnStamp(Editor editor) const {
    const auto opened = m_openedOn.find(editor);
    return opened == m_openedOn.cend() ? m_prompt->contentUpdatedAt() : opened->second->saveStamp();
}

void PromptDetailView::beginTitleEdit() {
    m_header->beginTitleEdit(m_prompt->title());
    m_lastOpened = Editor::title;
    noteOpened(Editor::title);
}

// Ends the title edit in one of three ways: nothing to save closes the field without a write, a
// queued save closes it and flashes the saved mark, and a save that was not queued leaves it open.
// The draft is compared with the title as it is now, while the stamp comes from when the field was
// opened.
void PromptDetailView::commitTitle() {
    const std::optional<QString> title =
        InlineEditRules::committedTitle(m_header->titleDraft(), m_prompt->title());
    if (!title) {
        m_header->closeTitleEdit();
        return;
    }
    core::PromptEdit edit;
    edit.title = *title;
    saveThen(
        edit,
        [](PromptDetailView& view, const DetailSession::SaveOutcome& outcome) {
            if (!outcome.queued)
                return; // the field stays open with the typed title; the error is shown
            view.m_header->closeTitleEdit();
            view.flash([](PromptDetailView& v, bool shown) { v.m_header->showTitleSaved(shown); });
        },
        madeOnStamp(Editor::title));
}

void PromptDetailView::cancelTitleEdit() {
    m_header->closeTitleEdit();
}

void PromptDetailView::beginDescriptionEdit() {
    m_header->beginDescriptionEdit(m_prompt->promptDescription().value_or(QString()));
    m_lastOpened = Editor::description;
    noteOpened(Editor::description);
}

// Follows the same three ways as commitTitle(). The returned change tells whether there is
// anything to save at all, and its value is what gets written.
void PromptDetailView::commitDescription() {
    const auto change =
        InlineEditRules::committedDescription(m_header->descriptionDraft(), m_prompt->promptDescription());
    if (!change) {
        m_header->closeDescriptionEdit();
        return;
    }
    core::PromptEdit edit;
    edit.promptDescription = change->value;
    saveThen(
        edit,
        [](PromptDetailView& view, const DetailSession::SaveOutcome& outcome) {
            if (!outcome.queued)
                return;
            view.m_header->closeDescriptionEdit();
            view.flash([](PromptDetailView& v, bool shown) { v.m_header->showDescriptionSaved(shown); });
        },
        madeOnStamp(Editor::description));
}

void PromptDetailView::cancelDescriptionEdit() {
    m_header->closeDescriptionEdit();
}

// ---- tags ----

void PromptDetailView::beginTagsEdit() {
    m_tags->beginEdit(m_prompt->tags());
    m_lastOpened = Editor::tags;
    noteOpened(Editor::tags);
}

// Unlike the other commits, this one has no check for "nothing changed": the tags taken from the
// editor go to the session each time.
void PromptDetailView::commitTags() {
    core::PromptEdit edit;
    edit.tags = m_tags->takeCommitted();
    saveThen(
        edit,
        [](PromptDetailView& view, const DetailSession::SaveOutcome& outcome) {
            if (!outcome.queued)
                return;
            // Has to happen before the refresh that ends saveThen(), because refresh() does not
            // set the tags while the editor counts as open.
            view.m_tags->closeEdit();
            view.flash([](PromptDetailView& v, bool shown) { v.m_tags->showSaved(shown); });
        },
        madeOnStamp(Editor::tags));
}

// The tags are set again by hand because refresh() skipped them during the edit; a change that
// arrived meanwhile would otherwise stay unseen until the next refresh.
void PromptDetailView::cancelTagsEdit() {
    m_tags->closeEdit();
    m_tags->setTags(m_prompt->tags());
}

// ---- body ----

void PromptDetailView::beginInlineBodyEdit() {
    if (m_panel->isEditingInline())
        return;
    m_panel->beginInlineEdit(m_prompt->promptText());
    m_lastOpened = Editor::body;
    noteOpened(Editor::body);
}

void PromptDetailView::commitInlineBody() {
    const std::optional<QString> body =
        InlineEditRules::committedBody(m_panel->inlineDraft(), m_prompt->promptText());
    if (!body) {
        m_panel->closeInlineEdit();
        return;
    }
    core::PromptEdit edit;
    edit.promptText = *body;
    saveThen(
        edit,
        [](PromptDetailView& view, const DetailSession::SaveOutcome& outcome) {
            if (!outcome.queued)
                return;
            view.m_panel->closeInlineEdit();
            view.flash([](PromptDetailView& v, bool shown) { v.m_panel->showSaved(shown); });
        },
        madeOnStamp(Editor::body));
}

void PromptDetailView::cancelInlineBodyEdit() {
    m_panel->closeInlineEdit();
}

// True while any of the four inline editors is open. The key handling uses this to hold back the
// view's own shortcuts and to give Ctrl+Return and Escape to the editor.
bool PromptDetailView::isInlineEditorOpen() const {
    return m_header->isEditingTitle() || m_header->isEditingDescription() || m_tags->isEditing() ||
           m_panel->isEditingInline();
}

// Collects the text that would be lost if the view closed now, as pairs of a field's name and its
// draft. An editor has to be open and its draft has to differ from what it opened on, and a
// description or body of blanks alone is left out because there is nothing in it to rescue.
QList<PromptDetailView::TypedText> PromptDetailView::textNoSaveKept() const {
    QList<TypedText> typed;
    const auto opened = [this](Editor editor) {
        const auto it = m_openedOn.find(editor);
        return (it != m_openedOn.end() ? it->second->shownThen() : fieldValue(editor, *m_prompt)).toString();
    };
    // Compared with what each editor opened on: a pull that changed the field since is no typing.
    if (m_header->isEditingTitle() &&
        InlineEditRules::committedTitle(m_header->titleDraft(), opened(Editor::title)))
        typed.append({QStringLiteral("Title"), m_header->titleDraft()});
    if (m_header->isEditingDescription() &&
        InlineEditRules::committedDescription(m_header->descriptionDraft(), opened(Editor::description)) &&
        !m_header->descriptionDraft().trimmed().isEmpty())
        typed.append({QStringLiteral("Description"), m_header->descriptionDraft()});
    if (m_panel->isEditingInline() &&
        InlineEditRules::committedBody(m_panel->inlineDraft(), opened(Editor::body)) &&
        !m_panel->inlineDraft().trimmed().isEmpty())
        typed.append({QStringLiteral("Prompt"), m_panel->inlineDraft()});
    // The cast gives null when the output tab was never opened or holds the placeholder, and both
    // simply add nothing to the list.
    if (const auto* output = qobject_cast<const SampleOutputView*>(m_outputSlot)) {
        if (const std::optional<QString> text = output->textNoSaveKept())
            typed.append({QStringLiteral("Sample output"), *text});
    }
    return typed;
}

bool PromptDetailView::isSavingSampleOutput() const {
    const auto* output = qobject_cast<const SampleOutputView*>(m_outputSlot);
    return output && output->isSaving();
}

// ---- actions ----

void PromptDetailView::toggleFavorite() {
    core::PromptEdit edit;
    edit.favorite = !m_prompt->favorite();
    saveThen(edit, [](PromptDetailView&, const DetailSession::SaveOutcome&) {});
    refresh();
}

void PromptDetailView::toggleSensitive() {
    core::PromptEdit edit;
    edit.nsfw = !m_prompt->nsfw();
    saveThen(edit, [](PromptDetailView&, const DetailSession::SaveOutcome&) {});
    refresh();
}

void PromptDetailView::togglePin() {
    toggleThen(core::WriteOpKind::promptTogglePin);
}

void PromptDetailView::toggleArchive() {
    toggleThen(core::WriteOpKind::promptToggleArchive);
}

void PromptDetailView::copyBody() {
    m_services.session.copy(m_prompt);
    m_copied = true;
    m_actions->setCopied(true);
    QTimer::singleShot(kFlashMs, this, [this] {
        m_copied = false;
        m_actions->setCopied(false);
    });
}

// A handler given to the constructor takes precedence, so the owner can open its own editor;
// without one the plugin's form is presented, or the placeholder when there is no form either.
void PromptDetailView::requestEdit() {
    if (m_onEditRequested) {
        m_onEditRequested();
        return;
    }
    presentSheet(QStringLiteral("Edit Prompt"), m_services.plugins.editForm);
}

void PromptDetailView::testInPlayground() {
    // The Playground loads live prompts only: switching to it would show an empty Playground.
    if (m_prompt->isSoftDeleted()) {
        m_error->setText(TrashedPromptTexts::notInPlayground(m_prompt->title()));
        m_error->show();
        return;
    }
    AppNotifications::postLoadPromptIntoPlayground(m_prompt->id());
    AppNotifications::post(AppNotification::openPlaygroundPane);
}

void PromptDetailView::showHistory() {
    setTab(DetailTab::versions);
}

// Checks for variables first, so a caller may use it for any prompt, and it does nothing when the
// body has none. presentVariableFill() makes no such check; its shortcut is tied to the chip being
// shown instead.
void PromptDetailView::fillVariables() {
    if (!core::PromptParsing::variableNames(m_prompt->promptText()).isEmpty())
        presentVariableFill();
}

void PromptDetailView::presentVariableFill() {
    presentSheet(QStringLiteral("Fill Variables"), m_services.plugins.variableFillSheet);
}

void PromptDetailView::share() {
    presentSheet(QStringLiteral("Share"), m_services.plugins.shareSheet);
}

// Revealing again while the text is already open starts the minute over. A timer left running from
// an earlier prompt therefore cannot cut a new reveal short.
void PromptDetailView::revealSensitiveContent() {
    m_revealed = true;
    m_revealTimer->start(kRevealMs);
    refresh();
}

// ---- suggestions ----

void PromptDetailView::requestSuggestions() {
    if (m_improveLoading)
        return;
    // Read before the result is reset below: having a result already means that this is a repeat,
    // and the session is told to force a new answer.
    const bool force = m_improveResult.has_value();
    m_improveLoading = true;
    m_improveError.reset();
    m_improveErrorDetail.clear();
    m_improveResult.reset();
    m_panel->setSuggestState(true, std::nullopt, std::nullopt, QString(), m_prompt->promptText());
    ++m_running;
    finish<DetailSession::SuggestOutcome>(
        this, m_prompt->id(), m_services.session.suggest(m_prompt->id(), force),
        [](PromptDetailView& view, const DetailSession::SuggestOutcome& outcome) {
            // The outcome is a variant of a result or a failure, so one of the two is stored and
            // the other stays empty from the reset above.
            if (const auto* result = std::get_if<core::SuggestImprovementsResult>(&outcome)) {
                view.m_improveResult = *result;
            } else {
                const auto& failure = std::get<DetailSession::Failure>(outcome);
                view.m_improveError = failure.message;
                view.m_improveErrorDetail = failure.detail;
            }
        },
        [](PromptDetailView& view) {
            --view.m_running;
            // Done here and not in the result step, so the flag is lowered even after a switch to
            // another prompt; otherwise no further request could be made. The panel then gets
            // whatever is stored for the prompt shown now.
            view.m_improveLoading = false;
            view.m_panel->setSuggestState(false, view.m_improveResult, view.m_improveError,
                                          view.m_improveErrorDetail,
                                          view.m_prompt ? view.m_prompt->promptText() : QString());
            emit view.workFinished();
        });
}

// Puts the improved text into the inline editor as a draft; nothing is written until it is
// committed. beginInlineBodyEdit() would not do here, as it loads the stored text and returns
// early when the editor is open. An editor already open is closed first and its draft gives way to
// the suggestion.
void PromptDetailView::applySuggestion(const QString& improved) {
    m_improveResult.reset();
    m_panel->setSuggestState(m_improveLoading, m_improveResult, m_improveError, m_improveErrorDetail,
                             m_prompt->promptText());
    m_panel->closeInlineEdit();
    m_panel->beginInlineEdit(improved);
    m_lastOpened = Editor::body;
    noteOpened(Editor::body);
}

// Saves the rewrite at once, unlike applySuggestion(), which leaves the text in the editor to be
// confirmed.
void PromptDetailView::applyRewrite(const QString& rewrite) {
    core::PromptEdit edit;
    edit.promptText = rewrite;
    saveThen(edit, [](PromptDetailView&, const DetailSession::SaveOutcome&) {});
    refresh();
}

// ---- template and image ----

void PromptDetailView::saveAsTemplate() {
    if (m_savingAsTemplate)
        return;
    m_savingAsTemplate = true;
    m_actions->setSavingAsTemplate(true);
    ++m_running;
    finish<bool>(
        this, m_prompt->id(), m_services.session.saveAsTemplate(DetailPayload::templateBody(*m_prompt)),
        [](PromptDetailView& view, const bool& saved) {
            if (!saved)
                return;
            emit view.templateSaved();
            auto* box =
                new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Saved as template"),
                                QStringLiteral("This prompt is now available under New from Template."),
                                QMessageBox::Ok, &view);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setTextFormat(Qt::PlainText);
            // open() returns at once, so the end step follows without waiting for the message to
            // be closed; the box deletes itself when it is.
            box->open();
        },
        [](PromptDetailView& view) {
            --view.m_running;
            view.m_savingAsTemplate = false;
            view.m_actions->setSavingAsTemplate(false);
            emit view.workFinished();
        });
}

// Uploads the image and then appends its link to the body of the prompt. This does not use
// finish(), because the save has to go ahead even when the view is gone or shows another prompt;
// only the parts that touch the view depend on that.
void PromptDetailView::insertImage(const QString& path) {
    // The image goes at the end of the body: one that cannot be read back would be replaced by the
    // link alone. Refused, in words, as every other edit of such a prompt is.
    if (m_prompt && !m_prompt->promptTextReadable()) {
        m_uploadingImage = false;
        m_actions->setUploadingImage(false);
        showWriteError(core::PromptPayload::unreadableText(*m_prompt));
        return;
    }
    m_uploadingImage = true;
    m_actions->setUploadingImage(true);
    ++m_running;
    // The image goes into the prompt it was chosen for, even when the view has moved on.
    const core::CachedPromptPtr target = m_prompt;
    DetailSession& session = m_services.session;
    // The lambda captures nothing and takes all it needs as parameters. Parameters are copied into
    // the coroutine's frame, whereas captures would live in the lambda object, which is gone at
    // the end of this statement while the upload is still waiting. The session is a reference and
    // has to outlive the upload.
    [](CoroutineGuard<PromptDetailView> view, DetailSession& session, core::CachedPromptPtr target,
       QString path) -> QCoro::Task<> {
        const DetailSession::Uploaded uploaded = co_await session.uploadImage(path);
        // Worked out after the wait, as the view may have been closed or switched meanwhile. It
        // covers the view being there too, so the error branch may use the view on the strength of
        // it alone.
        const bool shown = view && view->prompt() && view->prompt()->id() == target->id();
        // Checked a second time because the prompt can change during the upload; the check before
        // the start says nothing about its state now.
        if (uploaded.address && !target->promptTextReadable()) {
            if (view && shown)
                view->showWriteError(core::PromptPayload::unreadableText(*target));
        } else if (uploaded.address) {
            core::PromptEdit edit;
            // The body is read now and not before the upload, so an edit saved to this prompt in
            // the meantime is kept and the link goes after it.
            edit.promptText = DetailPayload::withImage(target->promptText(), *uploaded.address);
            // The save is started first and awaited below, so the refresh in between can already
            // show what it changed.
            QCoro::Task<DetailSession::SaveOutcome> saving = session.save(target, edit);
            if (view && shown)
                view->refresh();
            co_await std::move(saving);
        } else if (shown) {
            emit view->uploadFailed(uploaded.error);
            auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Image upload failed"),
                                        uploaded.error, QMessageBox::Ok, view.get());
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setTextFormat(Qt::PlainText);
            box->setDetailedText(uploaded.errorDetail);
            box->open();
        }
        // Asked again, since the view may have been closed while the save was awaited. Its counter
        // and flags went with it, so there is nothing left to lower.
        if (!view)
            co_return;
        --view->m_running;
        view->m_uploadingImage = false;
        view->m_actions->setUploadingImage(false);
        view->refresh();
        emit view->workFinished();
    }(CoroutineGuard<PromptDetailView>(this), session, target, path);
}

// ---- conflict ----

void PromptDetailView::keepMine() {
    m_banner->setBusy(true);
    ++m_running;
    finish<bool>(
        this, m_prompt->id(), m_services.session.keepMine(m_prompt), [](PromptDetailView&, const bool&) {},
        [](PromptDetailView& view) {
            --view.m_running;
            view.m_banner->setBusy(false);
            view.refresh();
            emit view.workFinished();
        });
}

void PromptDetailView::useServer() {
    m_banner->setBusy(true);
    ++m_running;
    finish<bool>(
        this, m_prompt->id(), m_services.session.useServer(m_prompt->id()),
        [](PromptDetailView&, const bool&) {},
        [](PromptDetailView& view) {
            --view.m_running;
            view.m_banner->setBusy(false);
            if (!view.m_prompt)
                return;
            // The store is asked again because taking the server's side may have replaced the
            // cached object. If the store no longer has the prompt, the one shown is kept. The id
            // stays the same either way, so setPrompt() does not reset the editors.
            core::CachedPromptPtr current = view.m_services.store.prompt(view.m_prompt->id());
            view.setPrompt(current ? current : view.m_prompt);
            emit view.workFinished();
        });
}

// ---- sheets ----

void PromptDetailView::presentSheet(const QString& title, const DetailPlugins::PromptSheet& present) {
    if (present) {
        present(m_prompt, this);
        return;
    }
    // Not built yet: a plain placeholder says so.
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    auto* column = new QVBoxLayout(dialog);
    column->addWidget(placeholder(title, QStringLiteral("This isn\u2019t available yet."), dialog));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    dialog->resize(480, 320);
    dialog->open();
}

// ---- favicon ----

void PromptDetailView::fetchFavicon() {
    const std::optional<SourceLink> link = SourceLink::parse(m_prompt->sourceUrl().value_or(QString()));
    if (!link || !link->openable || link->host == m_faviconHost)
        return;
    // Stored before the checks and the fetch, since it also marks the request as the current one.
    // A service address that is invalid or not https leaves the icon blank, and it is not tried
    // again until the host changes.
    m_faviconHost = link->host;
    m_panel->setFavicon(QPixmap());
    const QUrl service(m_services.settings.faviconServiceURL());
    if (!service.isValid() || service.scheme() != QLatin1String("https"))
        return;
    [](CoroutineGuard<PromptDetailView> view, DetailSession& session, QUrl url,
       QString host) -> QCoro::Task<> {
        const QByteArray bytes = co_await session.fetch(url);
        // If the source moved from host A to host B while A's icon was loading, m_faviconHost is
        // now B and the late answer is dropped, so the wrong icon is never put beside B.
        if (!view || view->m_faviconHost != host)
            co_return;
        QPixmap icon;
        // Bytes that are not an image, an empty answer included, fail to load and leave the icon
        // blank. The picture is fitted into 14 by 14 with its proportions kept: 32 by 16 becomes
        // 14 by 7.
        if (icon.loadFromData(bytes))
            view->m_panel->setFavicon(icon.scaled(14, 14, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }(CoroutineGuard<PromptDetailView>(this), m_services.session, SourceLink::faviconUrl(service, link->host),
                     link->host);
}

// ---- keys ----

PromptDetailView::Editor PromptDetailView::activeEditor() const {
    const QWidget* focus = QApplication::focusWidget();
    const auto within = [focus](const QWidget* w) {
        return focus && w && (focus == w || w->isAncestorOf(focus));
    };
    if (m_header->isEditingTitle() && within(m_header->titleField()))
        return Editor::title;
    if (m_header->isEditingDescription() && within(m_header->descriptionField()))
        return Editor::description;
    if (m_tags->isEditing() && within(m_tags))
        return Editor::tags;
    if (m_panel->isEditingInline() && within(m_panel->inlineEditor()))
        return Editor::body;
    // No editor has the focus: the one opened last that is still open.
    const auto open = [this](Editor e) {
        switch (e) {
        case Editor::title:
            return m_header->isEditingTitle();
        case Editor::description:
            return m_header->isEditingDescription();
        case Editor::tags:
            return m_tags->isEditing();
        case Editor::body:
            return m_panel->isEditingInline();
        case Editor::none:
            return false;
        }
        return false;
    };
    // m_lastOpened is not cleared when an editor closes, so it has to be checked for still being
    // open before it is trusted.
    if (open(m_lastOpened))
        return m_lastOpened;
    for (Editor e : {Editor::title, Editor::description, Editor::tags, Editor::body})
        if (open(e))
            return e;
    return Editor::none;
}

// The shortcuts the view owns while the focus is inside it. With an editor open, Ctrl+Return and
// Escape are the editor's and the others wait.
PromptDetailView::KeyAction PromptDetailView::commandKey(int key, Qt::KeyboardModifiers mods, bool editorOpen,
                                                         const QWidget* target) const {
    // The modifiers are compared as a whole and not tested one by one, so Ctrl+Shift+E does not
    // count as Ctrl+E and is left to others.
    const bool ctrl = mods == Qt::ControlModifier;
    const bool ctrlShift = mods == (Qt::ControlModifier | Qt::ShiftModifier);
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ctrl)
        return editorOpen ? KeyAction::commitEditor : KeyAction::copy;
    if (key == Qt::Key_Escape && mods == Qt::NoModifier)
        return editorOpen ? KeyAction::cancelEditor : KeyAction::none;
    // Commit and cancel have to be handled above this line; from here on an open editor keeps the
    // remaining shortcuts from acting on the prompt behind it.
    if (editorOpen)
        return KeyAction::none;
    if (ctrl && key == Qt::Key_E)
        return KeyAction::edit;
    if (ctrl && key == Qt::Key_D)
        return KeyAction::favorite;
    if (ctrl && key == Qt::Key_P)
        return KeyAction::pin;
    // Find in the body: from the body itself, or from anywhere in a window of the view's own.
    const bool bodyShown = m_tab == DetailTab::prompt && m_panel->body()->isVisible();
    if (ctrl && key == Qt::Key_F && bodyShown && (m_ownsWindow || m_panel->body()->isAncestorOf(target)))
        return KeyAction::find;
    // Claimed only when a handler is set. Without one the key goes on to the focused widget or the
    // window, and runKeyAction() never calls an empty function.
    if (ctrlShift && key == Qt::Key_O && m_openInNewWindow)
        return KeyAction::openWindow;
    // isVisibleTo() asks whether the chip would show if the panel did, so the shortcut also works
    // from the output and versions tabs, where the panel itself is hidden.
    if (ctrlShift && key == Qt::Key_V && m_panel->variablesChip()->isVisibleTo(m_panel))
        return KeyAction::fillVariables;
    return KeyAction::none;
}

PromptDetailView::KeyAction PromptDetailView::keyAction(const QKeyEvent* key, QObject* receiver) const {
    auto* target = qobject_cast<QWidget*>(receiver);
    // An open drop-down or completer keeps its keys, Escape and the arrows included.
    if (!target || !isVisible() || !m_prompt || PopupKeyGuard::popupHasKeys())
        return KeyAction::none;
    // Keys on the number pad carry a modifier of their own. Without removing it, Ctrl with the
    // pad's Enter would not equal Ctrl alone and the exact comparisons in commandKey() would fail.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const int k = key->key();
    const bool editorOpen = isInlineEditorOpen();
    // The command keys need the focus inside the view. isAncestorOf() stops at a window's edge, so
    // a key pressed in a dialog opened by the view does not count as inside. The arrows below have
    // a wider reach and accept any widget in the same window.
    if (target == this || isAncestorOf(target)) {
        if (const KeyAction action = commandKey(k, mods, editorOpen, target); action != KeyAction::none)
            return action;
    }
    if (k != Qt::Key_Left && k != Qt::Key_Right)
        return KeyAction::none;
    TabKeyRule::Situation situation;
    situation.ownWindow = target->window() == window();
    situation.commandModifier = mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    situation.inlineEditorOpen = editorOpen;
    // Looks at the focused widget and not at the receiver, because an unhandled key press travels
    // up to the parents and would then arrive at one that is not a text input.
    situation.textHasFocus = isTextInput(QApplication::focusWidget());
    const auto arrow = k == Qt::Key_Left ? TabKeyRule::Arrow::left : TabKeyRule::Arrow::right;
    // With no tab on that side, or a situation in which the rule gives none, the arrow is not
    // claimed and reaches the focused control as usual.
    if (!TabKeyRule::neighbour(m_tab, arrow, situation))
        return KeyAction::none;
    return arrow == TabKeyRule::Arrow::left ? KeyAction::tabLeft : KeyAction::tabRight;
}

void PromptDetailView::runKeyAction(KeyAction action) {
    switch (action) {
    case KeyAction::none:
        return;
    case KeyAction::copy:
        copyBody();
        return;
    case KeyAction::edit:
        requestEdit();
        return;
    case KeyAction::find:
        m_panel->body()->openFindBar();
        return;
    case KeyAction::favorite:
        toggleFavorite();
        return;
    case KeyAction::pin:
        togglePin();
        return;
    case KeyAction::openWindow:
        m_openInNewWindow();
        return;
    case KeyAction::fillVariables:
        presentVariableFill();
        return;
    case KeyAction::commitEditor:
        switch (activeEditor()) {
        case Editor::title:
            commitTitle();
            break;
        case Editor::description:
            commitDescription();
            break;
        case Editor::tags:
            commitTags();
            break;
        case Editor::body:
            commitInlineBody();
            break;
        case Editor::none:
            break;
        }
        return;
    case KeyAction::cancelEditor:
        switch (activeEditor()) {
        case Editor::title:
            cancelTitleEdit();
            break;
        case Editor::description:
            cancelDescriptionEdit();
            break;
        case Editor::tags:
            cancelTagsEdit();
            break;
        case Editor::body:
            cancelInlineBodyEdit();
            break;
        case Editor::none:
            break;
        }
        return;
    case KeyAction::tabLeft:
    case KeyAction::tabRight: {
        const auto arrow = action == KeyAction::tabLeft ? TabKeyRule::Arrow::left : TabKeyRule::Arrow::right;
        // keyAction() has already judged the real situation for this same key, so here the rule is
        // given a permissive one and merely tells which tab comes next.
        TabKeyRule::Situation any{true, false, false, false};
        if (const auto next = TabKeyRule::neighbour(m_tab, arrow, any))
            setTab(*next);
        return;
    }
    }
}

// Installed on the application while shown: the view's shortcuts win over the window's (the
// override is accepted), and the arrows reach the tabs before the focused control.
bool PromptDetailView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_tabStrip && event->type() == QEvent::Resize)
        fitTabLabels();
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const KeyAction action = keyAction(key, watched);
    if (action == KeyAction::none)
        return QWidget::eventFilter(watched, event);
    // Qt asks with this event before it fires a shortcut. Accepting it makes the key arrive as an
    // ordinary key press instead, and that press comes back through this filter and runs the
    // action. Running it here as well would do everything twice.
    if (event->type() == QEvent::ShortcutOverride) {
        // Arrows are not shortcuts: leave their override alone and take the key press.
        if (action == KeyAction::tabLeft || action == KeyAction::tabRight)
            return false;
        event->accept();
        return true;
    }
    runKeyAction(action);
    return true;
}

// A narrow column puts the action bar above the title instead of squeezing both, and the
// narrowest one keeps less room at the sides.
void PromptDetailView::resizeEvent(QResizeEvent* event) {
    // At 390 wide the header is stacked and the side margins are 16; at 500 it is still stacked
    // but they are 28; from 760 the title and action bar stand side by side.
    QWidget::resizeEvent(event);
    m_headerRow->setDirection(width() < kSideBySideWidth ? QBoxLayout::BottomToTop : QBoxLayout::LeftToRight);
    const int inset = width() < kNarrowWidth ? kNarrowInset : kInset;
    for (QBoxLayout* row : std::as_const(m_insetRows)) {
        QMargins margins = row->contentsMargins();
        // Margins are written only when they differ, since setting them makes the layout work
        // again, and that during a resize.
        if (margins.left() != inset)
            row->setContentsMargins(inset, margins.top(), inset, margins.bottom());
    }
}

void PromptDetailView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_filterInstalled) {
        // The filter sees the key events of the whole application, so it is in place only while
        // the view is shown. The flag pairs each install with one removal in hideEvent() or the
        // destructor.
        qApp->installEventFilter(this);
        m_filterInstalled = true;
    }
}

void PromptDetailView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_filterInstalled) {
        qApp->removeEventFilter(this);
        m_filterInstalled = false;
    }
}

void PromptDetailView::changeEvent(QEvent* event) {
    if (event)
        QWidget::changeEvent(event);
    // Other change events are left to the base class. The colours below are resolved from the
    // palette into fixed text, so they go stale when it changes and have to be written again.
    if (event && event->type() != QEvent::PaletteChange)
        return;
    const QColor orange = M::orangeText().resolve(this);
    m_conflictLabel->setStyleSheet(QStringLiteral("color:%1;").arg(DetailStyle::css(orange)));
    m_error->setStyleSheet(QStringLiteral("color:%1;").arg(DetailStyle::css(orange)));
    if (QWidget* hairline = findChild<QWidget*>(QStringLiteral("tabHairline")))
        hairline->setStyleSheet(
            QStringLiteral("background:%1;").arg(DetailStyle::css(M::hairline().resolve(this))));
    // The tab buttons carry resolved colours in their style sheets too, and are rebuilt by the
    // same call that a change of tab uses.
    refreshTabs();
}

} // namespace cadrel::app
