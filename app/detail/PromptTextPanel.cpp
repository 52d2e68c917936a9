/*
 * Lays out and drives the text part of the detail view: a header with counts and switches, then
 * the body, the AI suggestions, the source link and the dates. setPrompt() measures the text and
 * fills the labels, and showBody() picks one of three stacked pages from the sensitive, revealed
 * and editing state. Clicks that concern the prompt leave as signals; the owner answers through
 * setPrompt(), setSuggestState() and the inline-edit calls. The word/character and wrap switches
 * are settled inside the panel. restyle() derives the colours from the palette and the current
 * state.
 */
#include "app/detail/PromptTextPanel.h"

#include "app/ai/SuggestImprovementsErrorBanner.h"
#include "app/ai/SuggestImprovementsPanel.h"
#include "app/common/ScrollIntoView.h"
#include "app/detail/DetailStyle.h"
#include "app/detail/DetailTexts.h"
#include "app/detail/PromptBodyTextView.h"
#include "app/detail/SourceLink.h"
#include "core/api/WorkerThread.h"
#include "core/models/PromptParsing.h"
#include "core/store/CachedPrompt.h"
#include "theme/AppColors.h"
#include "theme/MacDesignTokens.h"
#include "theme/PlainToolTip.h"
#include "theme/SystemColors.h"

#include <QEvent>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadrel::app {

namespace M = theme::MacDesignTokens;

namespace {

// Measured in UTF-16 units, as QString::size() counts: a text of 99,999 is counted at once, one of
// 100,000 goes to a worker thread.
constexpr qsizetype kCountLaterChars = 100'000;

QToolButton* flatButton(const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// m_inlineEditor starts null and is made in buildEditor(), and the overlay's labels are made in
// the body below. restyle() uses them all, so it has to stay the last call.
PromptTextPanel::PromptTextPanel(QWidget* parent)
    : QWidget(parent), m_size(flatButton(QStringLiteral("sizeChip"), this)),
      m_variables(flatButton(QStringLiteral("variablesChip"), this)),
      m_wrap(flatButton(QStringLiteral("wrapToggle"), this)),
      m_suggest(flatButton(QStringLiteral("suggest"), this)), m_bodyStack(new QStackedWidget(this)),
      m_overlay(new QPushButton(m_bodyStack)), m_bodyFrame(new QWidget(m_bodyStack)),
      m_body(new PromptBodyTextView(m_bodyFrame)), m_prose(new theme::LongTextEdit(m_bodyFrame)),
      m_saved(DetailStyle::plainLabel(DetailTexts::savedBadge, m_bodyFrame)), m_inlineEditor(nullptr),
      m_suggestError(new SuggestImprovementsErrorBanner(QString(), this)),
      m_source(flatButton(QStringLiteral("sourceLink"), this)),
      m_metadata(DetailStyle::plainLabel(QString(), this)),
      m_sizeSummary(DetailStyle::plainLabel(QString(), this)) {
    setObjectName(QStringLiteral("promptTextPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(buildHeader());

    // The body: overlay, read-only body (monospaced or prose), or the in-place editor.
    m_overlay->setObjectName(QStringLiteral("sensitiveOverlay"));
    m_overlay->setMinimumHeight(220);
    m_overlay->setCursor(Qt::PointingHandCursor);
    // A centred stack: the icon, the notice and how to reveal it.
    auto* overlayStack = new QVBoxLayout(m_overlay);
    overlayStack->setSpacing(8);
    overlayStack->addStretch(1);
    m_overlayIcon = new QLabel(m_overlay);
    m_overlayIcon->setObjectName(QStringLiteral("sensitiveIcon"));
    m_overlayIcon->setTextFormat(Qt::PlainText);
    m_overlayTitle = DetailStyle::plainLabel(QStringLiteral("Sensitive content hidden"), m_overlay);
    m_overlayTitle->setObjectName(QStringLiteral("sensitiveTitle"));
    m_overlayTitle->setFont(DetailStyle::font(12, QFont::DemiBold));
    m_overlayCaption =
        DetailStyle::plainLabel(QStringLiteral("Tap to reveal \u2014 auto-hides after 60 s."), m_overlay);
    m_overlayCaption->setObjectName(QStringLiteral("sensitiveCaption"));
    m_overlayCaption->setFont(DetailStyle::font(10));
    for (QLabel* label : {m_overlayIcon, m_overlayTitle, m_overlayCaption}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(label != m_overlayIcon);
        // The labels lie on top of the button. Letting mouse events pass through them makes a
        // click on the words reach the button and reveal the content.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        overlayStack->addWidget(label);
    }
    overlayStack->addStretch(1);
    m_overlay->setToolTip(QStringLiteral("Reveal for 60 seconds"));
    connect(m_overlay, &QPushButton::clicked, this, &PromptTextPanel::revealRequested);
    m_bodyFrame->setObjectName(QStringLiteral("bodyFrame"));
    // Has the frame paint the background and border that restyle() gives it by style sheet.
    m_bodyFrame->setAttribute(Qt::WA_StyledBackground);
    auto* frameLayout = new QVBoxLayout(m_bodyFrame);
    frameLayout->setContentsMargins(4, 6, 4, 6);
    // The monospaced and the prose body share the frame; showBody() shows one and hides the other
    // by m_wrapMode.
    frameLayout->addWidget(m_body);
    frameLayout->addWidget(m_prose);
    m_body->setMinimumHeight(320);
    m_body->setToolTip(QStringLiteral("Double-click to edit"));
    m_prose->setObjectName(QStringLiteral("proseBody"));
    m_prose->setReadOnly(true);
    m_prose->setFrameShape(QFrame::NoFrame);
    m_prose->setMinimumHeight(320);
    m_prose->document()->setDocumentMargin(14);
    m_prose->setStyleSheet(QStringLiteral("QPlainTextEdit{background:transparent;}"));
    m_prose->hide();
    // The badge is in no layout: it floats over the frame's top right corner, where showBody()
    // puts it.
    m_saved->setObjectName(QStringLiteral("inlineSavedBadge"));
    m_saved->setFont(DetailStyle::font(9, QFont::Medium));
    m_saved->setStyleSheet(DetailStyle::chip(M::green(), M::greenTint(), 4, QStringLiteral("1px 5px")));
    m_saved->hide();
    connect(m_body, &PromptBodyTextView::doubleClicked, this, &PromptTextPanel::bodyDoubleClicked);
    m_bodyStack->addWidget(m_overlay);
    m_bodyStack->addWidget(m_bodyFrame);
    m_bodyStack->addWidget(buildEditor());
    column->addWidget(m_bodyStack, 1);

    // Keeps a fixed place under the body for the suggestions panel, which setSuggestState()
    // deletes and builds anew.
    m_suggestSlot = new QVBoxLayout;
    m_suggestSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_suggestSlot);
    m_suggestError->hide();
    column->addWidget(m_suggestError);

    m_source->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_source->setFont(DetailStyle::font(11));
    m_source->hide();
    // The URL is read at the click rather than captured, so the one connection serves whichever
    // prompt is shown by then.
    connect(m_source, &QToolButton::clicked, this, [this] {
        if (m_sourceUrl)
            emit sourceOpenRequested(*m_sourceUrl);
    });
    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(m_source);
    sourceRow->addStretch(1);
    column->addLayout(sourceRow);

    auto* meta = new QHBoxLayout;
    m_metadata->setObjectName(QStringLiteral("metadataLine"));
    m_metadata->setFont(DetailStyle::font(11));
    // A narrow column wraps the dates and counts rather than widening the view.
    m_metadata->setWordWrap(true);
    m_sizeSummary->setObjectName(QStringLiteral("metadataSize"));
    m_sizeSummary->setFont(DetailStyle::font(10, QFont::Normal, true));
    meta->addWidget(m_metadata);
    meta->addStretch(1);
    meta->addWidget(m_sizeSummary, 0, Qt::AlignTop);
    column->addLayout(meta);
    restyle();
}

// Builds the header as two groups with a stretch between them, so that arrangeHeader() can move a
// whole group below the other without splitting it.
QWidget* PromptTextPanel::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QBoxLayout(QBoxLayout::LeftToRight, header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    QLabel* caption = DetailStyle::plainLabel(QStringLiteral("PROMPT TEXT"), header);
    caption->setObjectName(QStringLiteral("promptTextCaption"));
    QFont captionFont = DetailStyle::font(10, QFont::DemiBold);
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    caption->setFont(captionFont);
    m_size->setFont(DetailStyle::font(10, QFont::Normal, true));
    m_size->setToolTip(QStringLiteral("Switch between words and characters"));
    m_variables->setFont(DetailStyle::font(10, QFont::DemiBold));
    m_variables->setToolTip(QStringLiteral("Fill variables to copy or run"));
    m_wrap->setText(QStringLiteral("\u21B5 Wrap"));
    m_wrap->setFont(DetailStyle::font(11, QFont::Medium));
    m_suggest->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_suggest->setFont(DetailStyle::font(11, QFont::Medium));
    m_suggest->setToolTip(QStringLiteral("Ask AI to suggest improvements for this prompt"));
    // The counts and the view switches each keep together; in a narrow column the switches go
    // under the counts instead of widening it.
    auto* counts = new QWidget(header);
    auto* countRow = new QHBoxLayout(counts);
    countRow->setContentsMargins(0, 0, 0, 0);
    countRow->setSpacing(6);
    countRow->addWidget(caption);
    countRow->addWidget(m_size);
    countRow->addWidget(m_variables);
    auto* switches = new QWidget(header);
    auto* switchRow = new QHBoxLayout(switches);
    switchRow->setContentsMargins(0, 0, 0, 0);
    switchRow->setSpacing(6);
    switchRow->addWidget(m_wrap);
    switchRow->addWidget(m_suggest);
    row->addWidget(counts, 0, Qt::AlignLeft);
    row->addStretch(1);
    row->addWidget(switches, 0, Qt::AlignLeft);
    m_headerRow = row;
    m_headerCounts = counts;
    m_headerSwitches = switches;
    // Reads the three members set just above, so it can't run earlier. Later runs come from
    // resizeEvent().
    arrangeHeader();
    connect(m_size, &QToolButton::clicked, this, [this] {
        // Both texts were prepared by setPrompt(), so switching between them measures nothing
        // again.
        m_charMode = !m_charMode;
        refreshCounts();
    });
    connect(m_variables, &QToolButton::clicked, this, &PromptTextPanel::variablesRequested);
    connect(m_wrap, &QToolButton::clicked, this, [this] {
        // showBody() gives the prose body its text if it is behind, and restyle() then changes the
        // button's colours and tooltip to match the new mode.
        m_wrapMode = !m_wrapMode;
        showBody();
        restyle();
    });
    connect(m_suggest, &QToolButton::clicked, this, &PromptTextPanel::suggestRequested);
    return header;
}

void PromptTextPanel::arrangeHeader() {
    // The header asks only for what it needs with the switches under the counts, so a narrow
    // column can make it switch.
    m_headerRow->parentWidget()->setMinimumWidth(
        std::max(m_headerCounts->sizeHint().width(), m_headerSwitches->sizeHint().width()));
    // With counts 180 wide, switches 150 and a spacing of 6, one row needs 336. A panel of 336
    // keeps the row, one of 335 puts the switches below, and the minimum set above is 180, the
    // wider of the two groups.
    const int oneRow =
        m_headerCounts->sizeHint().width() + m_headerRow->spacing() + m_headerSwitches->sizeHint().width();
    // The panel's own width stands in for the header's: the column has no side margins, so the two
    // are equal.
    m_headerRow->setDirection(width() >= oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void PromptTextPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrangeHeader();
}

// Builds the editing page of the body stack. Its buttons only send signals: neither saves nor
// clears anything, and the draft stays in the field until closeInlineEdit() is called.
QWidget* PromptTextPanel::buildEditor() {
    m_editor = new QWidget(m_bodyStack);
    m_editor->setObjectName(QStringLiteral("inlineBodyEditor"));
    auto* column = new QVBoxLayout(m_editor);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), m_editor);
    cancel->setToolTip(QStringLiteral("Cancel (Esc)"));
    auto* save = new QPushButton(QStringLiteral("Save"), m_editor);
    save->setObjectName(QStringLiteral("inlineSave"));
    save->setToolTip(QStringLiteral("Save (Ctrl+Return)"));
    for (QPushButton* button : {cancel, save}) {
        // In a dialog, QPushButton is auto-default unless told otherwise, and Return could then
        // press one of these buttons.
        button->setAutoDefault(false);
        button->setFont(DetailStyle::font(11));
        buttons->addWidget(button);
    }
    column->addLayout(buttons);
    m_inlineEditor = new theme::LongTextEdit(m_editor);
    m_inlineEditor->setObjectName(QStringLiteral("inlineBodyField"));
    m_inlineEditor->setMinimumHeight(200);
    column->addWidget(m_inlineEditor, 1);
    connect(save, &QPushButton::clicked, this, &PromptTextPanel::inlineSaveRequested);
    connect(cancel, &QPushButton::clicked, this, &PromptTextPanel::inlineCancelRequested);
    return m_editor;
}

// Takes over the prompt's text, flags, source and dates. The costly part (measuring, loading the
// body, counting variables) runs only when the text differs, so a refresh after, say, a new copy
// count leaves the body as it is.
void PromptTextPanel::setPrompt(const core::CachedPrompt& prompt, bool revealed) {
    m_nsfw = prompt.nsfw();
    m_revealed = revealed;
    // The test for an empty summary lets the first call through even when the prompt's text is
    // empty and so equals the initial m_text.
    if (prompt.promptText() != m_text || m_summary.isEmpty()) {
        m_text = prompt.promptText();
        const DetailTexts::TextSize size = DetailTexts::measure(m_text);
        m_summary = DetailTexts::sizeSummary(size);
        m_chars = DetailTexts::characterCountText(size);
        m_body->setText(m_text);
        // Out of wrap mode the prose body may hold an older text; showBody() catches it up when
        // the user switches.
        if (m_wrapMode)
            m_prose->setText(m_text);
        countVariables();
    }
    refreshCounts();
    showBody();

    const QString source = prompt.sourceUrl().value_or(QString());
    const std::optional<SourceLink> link = SourceLink::parse(source);
    m_source->setVisible(link.has_value());
    // A source can parse as a link and still have nothing to open. It then shows its title without
    // the arrow, the button is disabled and m_sourceUrl is empty.
    m_sourceUrl = link ? link->openable : std::nullopt;
    if (link) {
        const QFontMetrics metrics(m_source->font());
        // A title wider than 320 pixels loses its middle, so its beginning and its end both stay
        // readable.
        m_source->setText(metrics.elidedText(link->title, Qt::ElideMiddle, 320) +
                          (m_sourceUrl ? QStringLiteral("  \u2197") : QString()));
        // Qt shows a tooltip that looks like HTML as rich text, so the raw source goes through
        // plainToolTip() first. It is given in full here, as the button may show a shortened
        // title.
        m_source->setToolTip(theme::plainToolTip(source));
        m_source->setEnabled(m_sourceUrl.has_value());
        m_source->setCursor(m_sourceUrl ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    m_metadata->setText(
        DetailTexts::metadataLine(prompt.createdAt(), prompt.updatedAt(), prompt.copyCount()));
}

// A long body shows first; its variables are counted meanwhile on a worker thread (the text is
// shared, not copied), so the count neither delays the body nor holds up the window.
void PromptTextPanel::countVariables() {
    // Each call takes a new number, short texts included. If a long text is being counted as 7 and
    // another prompt arrives as 8, the late result finds 7 unequal to 8 and is dropped, instead of
    // showing the first prompt's count beside the second's text.
    const quint64 generation = ++m_countGeneration;
    if (m_text.size() < kCountLaterChars) {
        showVariableCount(core::PromptParsing::variableNames(m_text).size());
        return;
    }
    // Hidden until the answer comes, or the previous text's count would stand beside the new one.
    m_variables->hide();
    // The watcher is the panel's child, so it goes with the panel if that is deleted before the
    // count ends. Its signal arrives on the panel's thread, where widgets may be touched.
    auto* watcher = new QFutureWatcher<qsizetype>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation == m_countGeneration)
            showVariableCount(watcher->result());
    });
    // Set after the connection is made, so that a count that ends at once can't finish unnoticed.
    // The task holds its own QString and reads nothing from the panel, whose m_text may change
    // meanwhile.
    watcher->setFuture(
        core::onWorkerThread([text = m_text] { return core::PromptParsing::variableNames(text).size(); }));
}

// An empty chip text means there is nothing to show, and the chip is hidden; variablesChipText()
// decides for which counts that is so.
void PromptTextPanel::showVariableCount(qsizetype distinctVariables) {
    m_variables->setText(DetailTexts::variablesChipText(distinctVariables));
    m_variables->setVisible(!m_variables->text().isEmpty());
}

void PromptTextPanel::setFontSize(double size) {
    // Zero or a negative size falls back to 14 points.
    m_fontSize = size > 0 ? size : 14;
    m_body->setFontSize(m_fontSize);
    QFont prose = font();
    prose.setPointSizeF(m_fontSize);
    m_prose->setFont(prose);
    // Copied from the body's editor after setFontSize() has run on it; read earlier, it would give
    // the inline editor the previous size.
    QFont mono = m_body->editor()->font();
    m_inlineEditor->setFont(mono);
}

// The header chip follows m_charMode, while the line at the bottom shows the summary in both
// modes.
void PromptTextPanel::refreshCounts() {
    m_size->setText(m_charMode ? m_chars : m_summary);
    m_sizeSummary->setText(m_summary);
}

// Picks the page by rank: hidden sensitive content comes before an open editor, and the editor
// before the body. If the reveal ends during an edit, the overlay covers the editor, but the draft
// and its open state stay and show again at the next reveal. Whatever changes one of these states
// has to call this afterwards.
void PromptTextPanel::showBody() {
    if (m_nsfw && !m_revealed) {
        m_bodyStack->setCurrentWidget(m_overlay);
    } else if (isEditingInline()) {
        m_bodyStack->setCurrentWidget(m_editor);
    } else {
        m_bodyStack->setCurrentWidget(m_bodyFrame);
        // The comparison spares a long text from being loaded into the prose body again at each
        // call.
        if (m_wrapMode && m_prose->text() != m_text)
            m_prose->setText(m_text);
        m_body->setVisible(!m_wrapMode);
        m_prose->setVisible(m_wrapMode);
    }
    // Keeps the badge 8 pixels from the top and right edges: in a frame 600 wide, a badge of 50
    // goes to x = 542. raise() keeps it above the bodies it overlaps.
    m_saved->move(m_bodyFrame->width() - m_saved->sizeHint().width() - 8, 8);
    m_saved->raise();
}

// Starts an edit with the caller's text, replacing whatever the field held. The open mark must be
// set before showBody(), which reads it to choose the page, and the focus comes after the page
// switch. For a prompt still hidden as sensitive the overlay stays in front.
void PromptTextPanel::beginInlineEdit(const QString& text) {
    m_inlineEditor->setText(text);
    m_editor->setProperty("open", true);
    showBody();
    m_inlineEditor->setFocus(Qt::OtherFocusReason);
}

// Discards the draft, so a caller that wants to save it must read inlineDraft() before calling
// this.
void PromptTextPanel::closeInlineEdit() {
    m_editor->setProperty("open", false);
    m_inlineEditor->clear();
    showBody();
}

// The open state is a property of the editor widget, apart from which page is in front, so it
// stays true while the overlay covers an edit. Before the first edit the property is unset and
// reads as false.
bool PromptTextPanel::isEditingInline() const {
    return m_editor->property("open").toBool();
}

QString PromptTextPanel::inlineDraft() const {
    return m_inlineEditor->text();
}

// showBody() is called to place the badge again, as the frame may have changed its width since the
// last time.
void PromptTextPanel::showSaved(bool shown) {
    m_saved->setVisible(shown);
    showBody();
}

// Takes the whole suggestion state at each call. The old panel is dropped and, given a result, a
// new one is built even if the result is the same; a call without a result therefore closes the
// suggestions.
void PromptTextPanel::setSuggestState(bool loading,
                                      const std::optional<core::SuggestImprovementsResult>& result,
                                      const std::optional<QString>& error, const QString& errorDetail,
                                      const QString& originalPrompt) {
    // Styles are parsed again on every restyle: a view shown anew with nothing to suggest keeps
    // the ones it was built with.
    const bool styleChanged = loading != m_loading || result.has_value() != m_hasResult;
    // Must be read before m_loading is overwritten. It is true only on the step from loading to
    // done, so a later call with the same result doesn't scroll the view again.
    const bool arrived = m_loading && !loading;
    m_loading = loading;
    m_hasResult = result.has_value();
    m_suggest->setEnabled(!loading);
    m_suggest->setText(DetailTexts::suggestLabel(loading, m_hasResult));
    // The panel may be the sender of what led here (its close or apply button): it goes later.
    if (m_suggestions) {
        m_suggestions->hide();
        m_suggestions->deleteLater();
        m_suggestions = nullptr;
    }
    if (result) {
        // A result that doesn't say whether it was cached is treated as not cached.
        auto* panel =
            new SuggestImprovementsPanel(*result, result->cached.value_or(false), originalPrompt, this);
        connect(panel, &SuggestImprovementsPanel::applyRequested, this, &PromptTextPanel::suggestionApplied);
        connect(panel, &SuggestImprovementsPanel::dismissRequested, this,
                &PromptTextPanel::suggestionsDismissed);
        m_suggestSlot->addWidget(panel);
        m_suggestions = panel;
    }
    m_suggestError->showError(error, errorDetail);
    if (styleChanged)
        restyle();
    // The answer lands under the body, often below the fold: it is brought into view, or the
    // press would seem to have done nothing.
    if (arrived && (m_suggestions || error))
        scrollIntoView(m_suggestions ? static_cast<QWidget*>(m_suggestions) : m_suggestError);
}

// A null icon brings back the globe. Null after null changes nothing, so it returns before
// restyling.
void PromptTextPanel::setFavicon(const QPixmap& icon) {
    if (icon.isNull() && m_favicon.isNull())
        return;
    m_favicon = icon;
    restyle();
}

// The colours are written into style sheets and icons, so a change of palette, such as from light
// to dark, reaches them only when they are built again.
void PromptTextPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

// Builds the style sheets and icons from the palette and from m_wrapMode, m_loading, m_hasResult
// and m_favicon. Callers set those members first, or the old look would be built once more.
void PromptTextPanel::restyle() {
    const QColor secondary = DetailStyle::secondary(this);
    const QColor tertiary = DetailStyle::tertiary(this);
    DetailStyle::setSheet(
        m_size, QStringLiteral("QToolButton{color:%1;border:none;}").arg(DetailStyle::css(tertiary)));
    // An alpha of 31 out of 255 lays the indigo on at about 12 percent, so the surface behind
    // still shows through.
    DetailStyle::setSheet(
        m_variables, DetailStyle::chip(M::indigoText().resolve(this),
                                       QColor(M::indigo().red(), M::indigo().green(), M::indigo().blue(), 31),
                                       8, QStringLiteral("2px 6px")));
    m_wrap->setToolTip(m_wrapMode ? QStringLiteral("Switch to monospace view")
                                  : QStringLiteral("Switch to wrapped prose view"));
    DetailStyle::setSheet(m_wrap,
                          QStringLiteral("QToolButton{%1}")
                              .arg(DetailStyle::chip(m_wrapMode ? M::blueText().resolve(this) : secondary,
                                                     m_wrapMode ? M::blueTint() : QColor(128, 128, 128, 26),
                                                     6, QStringLiteral("4px 8px"))));
    // With a result the button has white text on solid indigo. Without one it has indigo text on
    // the 12 percent tint, and its last colour is indigo at alpha 102, which is 40 percent; with a
    // result that colour is left invalid.
    const QColor suggestText = m_hasResult ? QColor(Qt::white) : M::indigoText().resolve(this);
    m_suggest->setIcon(DetailStyle::symbol(QStringLiteral("sparkles"), suggestText, 12));
    // Called from the constructor, this gives the button its first label, before any
    // setSuggestState().
    m_suggest->setText(DetailTexts::suggestLabel(m_loading, m_hasResult));
    DetailStyle::setSheet(
        m_suggest,
        QStringLiteral("QToolButton{%1}")
            .arg(DetailStyle::chip(
                suggestText,
                m_hasResult ? M::indigo()
                            : QColor(M::indigo().red(), M::indigo().green(), M::indigo().blue(), 31),
                6, QStringLiteral("4px 8px"),
                m_hasResult ? QColor()
                            : QColor(M::indigo().red(), M::indigo().green(), M::indigo().blue(), 102))));
    const QColor rose = theme::AppColors::rose().resolve(this);
    // Asks for pixels to match the screen: at a ratio of 2 the 28 by 28 icon can carry 56 by 56
    // pixels and stay sharp.
    m_overlayIcon->setPixmap(DetailStyle::symbol(QStringLiteral("eye.slash.fill"), rose, 28)
                                 .pixmap(QSize(28, 28), devicePixelRatioF()));
    DetailStyle::setSheet(m_overlay,
                          QStringLiteral("QPushButton{background:%1;border:none;border-radius:10px;}")
                              .arg(DetailStyle::css(theme::AppColors::roseBackground().resolve(this))));
    DetailStyle::setSheet(m_overlayTitle, QStringLiteral("color:%1;background:transparent;")
                                              .arg(DetailStyle::css(theme::SystemColors::label(palette()))));
    DetailStyle::setSheet(
        m_overlayCaption,
        QStringLiteral("color:%1;background:transparent;").arg(DetailStyle::css(secondary)));
    // The #bodyFrame selector ties the rule to the frame by its object name; without a selector,
    // the bodies and the badge inside would take on the border too.
    DetailStyle::setSheet(m_bodyFrame,
                          QStringLiteral("#bodyFrame{background:%1;border:1px solid %2;border-radius:10px;}")
                              .arg(DetailStyle::css(M::surface().resolve(this)),
                                   DetailStyle::css(M::hairline().resolve(this))));
    DetailStyle::setSheet(
        m_inlineEditor,
        QStringLiteral("QPlainTextEdit{background:%1;border:1px solid %2;border-radius:10px;padding:8px;}")
            .arg(DetailStyle::css(M::surface().resolve(this)), DetailStyle::css(M::blue(), 0.6)));
    // The site's icon is used as it came, while the globe is drawn in the palette's tertiary
    // colour and so changes with it.
    m_source->setIcon(m_favicon.isNull() ? DetailStyle::symbol(QStringLiteral("globe"), tertiary, 14)
                                         : QIcon(m_favicon));
    DetailStyle::setSheet(
        m_source, QStringLiteral("QToolButton{color:%1;background:rgba(128,128,128,0.06);border:1px solid "
                                 "%2;border-radius:7px;padding:5px 8px;}")
                      .arg(DetailStyle::css(secondary), DetailStyle::css(M::hairline().resolve(this))));
    DetailStyle::setSheet(m_metadata, QStringLiteral("color:%1;").arg(DetailStyle::css(secondary)));
    DetailStyle::setSheet(m_sizeSummary, QStringLiteral("color:%1;").arg(DetailStyle::css(tertiary)));
}

} // namespace cadrel::app
