/*
 * Builds two pages once, a message card and a detail card, then fills them from the model at each
 * refresh. The model's preview decides the page: without a version the message shows, otherwise
 * refreshDetail fills the card and puts up the diff only if the two texts differ. Clicks on the
 * controls call the model and don't redraw the pane themselves, so their effect appears with the
 * next refresh. Both builders have to run before the first refresh, which writes through the
 * pointers they set.
 */
#include "app/versions/VersionPreviewPane.h"

#include "app/common/MenuText.h"
#include "app/versions/DiffView.h"
#include "app/versions/FilledButton.h"
#include "app/versions/TintedPill.h"
#include "app/versions/VersionHistoryModel.h"
#include "app/versions/VersionStatusLine.h"
#include "app/versions/VersionStyle.h"
#include "core/diff/DiffEngine.h"
#include "core/models/TextRules.h"
#include "theme/ElidedLabel.h"
#include "theme/LongLineBreaks.h"
#include "theme/LongTextEdit.h"
#include "theme/MacDesignTokens.h"
#include "theme/TextStyles.h"
#include "theme/TwoPartRow.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace cadrel::app {

namespace {

// The same text, but for how its lines end: a version saved with CR LF holds the lines of the same
// text with line feeds, as the diff reads them.
bool sameText(const QString& a, const QString& b) {
    if (core::TextRules::canonicallyEqual(a, b))
        return true;
    // With no carriage return in either text, line endings can't be what sets them apart, so the
    // costlier split into lines is skipped.
    if (!a.contains(u'\r') && !b.contains(u'\r'))
        return false;
    return core::DiffEngine::lines(core::TextRules::canonical(a)) ==
           core::DiffEngine::lines(core::TextRules::canonical(b));
}

namespace tokens = theme::MacDesignTokens;
using theme::TextStyles::systemFont;
using Model = VersionHistoryModel;

// How many lines of a long title and of a long description the card shows at a time.
constexpr int kLongTitleLines = 3;
constexpr int kLongDescriptionLines = 6;

// The surface card both pages sit on: rounded, with a hairline outline.
class Card : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        VersionStyle::paintRoundedBox(painter, rect(), 12, tokens::surface().resolve(this),
                                      tokens::hairline().resolve(this), 0.5);
    }
};

// A label on a rounded gray fill, painted before the text so that the text lands on top.
class GrayBox : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        VersionStyle::paintRoundedBox(painter, rect(), 8, VersionStyle::gray(0.04));
        // Qt allows one active painter on a widget at a time, so this one has to end before QLabel
        // opens its own.
        painter.end();
        QLabel::paintEvent(event);
    }
};

} // namespace

VersionPreviewPane::VersionPreviewPane(VersionHistoryModel& model, QClipboard& clipboard, QWidget* parent)
    : QWidget(parent), m_model(model), m_pages(new QStackedLayout(this)) {
    m_pages->addWidget(buildPlaceholder());
    m_pages->addWidget(buildDetail(clipboard));
    refresh();
}

QWidget* VersionPreviewPane::buildPlaceholder() {
    auto* outer = new QWidget;
    auto* outerLayout = new QVBoxLayout(outer);
    outerLayout->setContentsMargins(0, 0, 0, 0);
    auto* card = new Card;
    card->setMinimumHeight(120);
    auto* layout = new QHBoxLayout(card);
    // Equal stretches on both sides keep the status line in the middle of the card.
    layout->addStretch(1);
    m_placeholder = new VersionStatusLine;
    layout->addWidget(m_placeholder);
    layout->addStretch(1);
    outerLayout->addWidget(card);
    // The stretch takes the spare height below, so the card stays at the top of the pane instead
    // of filling it.
    outerLayout->addStretch(1);
    m_placeholderPage = outer;
    return outer;
}

QWidget* VersionPreviewPane::buildDetail(QClipboard& clipboard) {
    auto* card = new Card;
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    m_badge = new TintedPill(QString());
    m_badge->setFont(systemFont(11, QFont::DemiBold));
    m_badge->setPadding({6, 2, 6, 2});
    m_badge->setCornerRadius(-1);
    header->addWidget(m_badge);
    m_date = VersionStyle::plainLabel({}, systemFont(11));
    header->addWidget(m_date);
    QFont noteFont = systemFont(11);
    noteFont.setItalic(true);
    // One line, shortened with "…" before Copy; the whole note is in its tooltip.
    m_note = new theme::ElidedLabel(QString());
    m_note->setFont(noteFont);
    // Ignored keeps the note's text width out of the layout's sums, so a long note can't push the
    // card wider. The stretch of 1 below then gives the note the room left before Copy.
    m_note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(m_note, 1);
    m_copy = new FilledButton(tr("Copy"));
    m_copy->setFont(systemFont(11, QFont::Medium));
    header->addWidget(m_copy);
    layout->addLayout(header);

    // As the detail's header shows them: a text of any length is shown whole, never widening the
    // card (and the window); one too long for a label is shown in a box that scrolls.
    m_title = VersionStyle::plainLabel({}, systemFont(14, QFont::DemiBold));
    m_title->setObjectName(QStringLiteral("versionTitle"));
    m_title->setWordWrap(true);
    // An explicit minimum overrides the label's own minimum size hint, so a narrow pane can
    // squeeze the title below the width of its longest word.
    m_title->setMinimumWidth(1);
    // An empty title keeps its line.
    m_title->setMinimumHeight(QFontMetrics(m_title->font()).height());
    layout->addWidget(m_title);
    // Label and box share one place in the card: showText makes at most one of the two visible.
    m_titleBox = new theme::LongTextEdit;
    m_titleBox->setObjectName(QStringLiteral("versionTitleText"));
    m_titleBox->showAsScrollingBox(m_title->font(), kLongTitleLines);
    layout->addWidget(m_titleBox);
    m_description = VersionStyle::plainLabel({}, systemFont(12));
    m_description->setObjectName(QStringLiteral("versionDescription"));
    m_description->setWordWrap(true);
    m_description->setMinimumWidth(1);
    layout->addWidget(m_description);
    m_descriptionBox = new theme::LongTextEdit;
    m_descriptionBox->setObjectName(QStringLiteral("versionDescriptionText"));
    m_descriptionBox->showAsScrollingBox(m_description->font(), kLongDescriptionLines);
    layout->addWidget(m_descriptionBox);

    auto* compare = new QWidget;
    auto* bar = new QHBoxLayout(compare);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(8);
    m_compareCaption = VersionStyle::plainLabel(tr("Compare with:"), systemFont(11));
    bar->addWidget(m_compareCaption);
    m_compareButton = new FilledButton;
    m_compareButton->setFont(systemFont(11, QFont::Medium));
    m_compareMenu = new QMenu(m_compareButton);
    // The menu is refilled at each click, so its items match the model at that moment. It opens
    // with its top left corner at the button's bottom left.
    connect(m_compareButton, &FilledButton::clicked, this, [this] {
        refreshCompareMenu();
        m_compareMenu->popup(m_compareButton->mapToGlobal(QPoint(0, m_compareButton->height())));
    });
    bar->addWidget(m_compareButton);
    auto* modes = new QWidget;
    auto* segments = new QHBoxLayout(modes);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    m_unified = new FilledButton(Model::diffModeTitle(Model::DiffMode::unified));
    m_split = new FilledButton(Model::diffModeTitle(Model::DiffMode::split));
    for (FilledButton* segment : {m_unified, m_split}) {
        segment->setFont(systemFont(10, QFont::Medium));
        segment->setPadding({8, 3, 8, 3});
        segments->addWidget(segment);
    }
    connect(m_unified, &FilledButton::clicked, this,
            [this] { m_model.setDiffMode(Model::DiffMode::unified); });
    connect(m_split, &FilledButton::clicked, this, [this] { m_model.setDiffMode(Model::DiffMode::split); });
    // In a narrow column the diff's modes go under the comparison.
    layout->addWidget(new theme::TwoPartRow(compare, modes, 8));

    m_diffArea = new QStackedWidget;
    m_noDifferences = new GrayBox(tr("No differences"));
    m_noDifferences->setFont(systemFont(12));
    m_noDifferences->setAlignment(Qt::AlignCenter);
    m_noDifferences->setMinimumHeight(80);
    m_diffArea->addWidget(m_noDifferences);
    // Created with empty arguments. refreshDetail sets the labels, mode and texts before it first
    // brings this page up.
    m_diff = new DiffView(clipboard, {}, {}, {}, {});
    m_diff->setMinimumHeight(200);
    m_diff->setMaximumHeight(380);
    m_diffArea->addWidget(m_diff);
    layout->addWidget(m_diffArea, 1);

    // The id is read at the click, so Copy takes the version selected at that moment, and with no
    // selection the click does nothing.
    connect(m_copy, &FilledButton::clicked, this, [this] {
        if (const std::optional<qint64> id = m_model.selectedVersionID())
            m_model.copyVersionPrompt(*id);
    });
    m_detailPage = card;
    // The card has no parent yet; adding it to m_pages makes the pane its owner.
    return card;
}

void VersionPreviewPane::refresh() {
    const Model::Preview preview = m_model.preview();
    // The detail card keeps its old contents while the message shows. They are overwritten by
    // refreshDetail when a version is there again.
    if (!preview.version) {
        m_placeholder->setStatus(preview.message, preview.spinner);
        m_pages->setCurrentWidget(m_placeholderPage);
        return;
    }
    m_pages->setCurrentWidget(m_detailPage);
    refreshDetail();
}

// Runs only after refresh has found a version in the preview, because it dereferences that version
// without asking again.
void VersionPreviewPane::refreshDetail() {
    const Model::Preview preview = m_model.preview();
    const core::PromptVersion& version = *preview.version;
    const QString number = QStringLiteral("v%1").arg(version.versionNumber);
    m_badge->setText(number);
    m_badge->setColors({tokens::blueTint(), tokens::blueText().resolve(this), {}});
    m_date->setVisible(version.createdAt.has_value());
    m_date->setText(version.createdAt ? Model::formatDate(*version.createdAt) : QString());
    VersionStyle::setTextColor(m_date, VersionStyle::secondary(this));
    const QString note = version.message.value_or(QString());
    // The dash is added only to a note with text, so an empty note doesn't leave a lone dash in
    // the header.
    m_note->setText(note.isEmpty() ? QString() : QStringLiteral("— ") + note);
    VersionStyle::setTextColor(m_note, tokens::blueText().resolve(this));

    const bool copied = m_model.copiedVersionID() == version.id;
    m_copy->setText(copied ? tr("Copied") : tr("Copy"));
    m_copy->setSymbol(copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
    m_copy->setStyle({VersionStyle::gray(0.06),
                      copied ? tokens::greenText().resolve(this) : VersionStyle::secondary(this),
                      {},
                      0,
                      6});
    // "Copy" and "Copied" differ in width, so the layout has to ask the button for its size again.
    m_copy->updateGeometry();

    // The two texts differ in when they keep a line: a title that is set but empty still shows a
    // blank one, while an empty description is hidden.
    showText(m_title, m_titleBox, m_titleInBox, preview.snapshot.title.value_or(QString()),
             preview.snapshot.title.has_value(), palette().color(QPalette::WindowText));
    const QString description = preview.snapshot.description.value_or(QString());
    showText(m_description, m_descriptionBox, m_descriptionInBox, description, !description.isEmpty(),
             VersionStyle::secondary(this));

    VersionStyle::setTextColor(m_compareCaption, VersionStyle::tertiary(this));
    m_compareButton->setText(m_model.compareTargetTitle() + QStringLiteral("  ▾"));
    m_compareButton->setStyle({VersionStyle::gray(0.06), palette().color(QPalette::WindowText),
                               tokens::hairline().resolve(this), 0.5, 6});
    m_compareButton->updateGeometry();
    for (FilledButton* segment : {m_unified, m_split}) {
        // Lights exactly one segment. In unified mode m_unified gives true == true and m_split
        // gives false == true; in split mode m_unified gives true == false and m_split gives false
        // == false, which lights m_split.
        const bool selected = (segment == m_unified) == (m_model.diffMode() == Model::DiffMode::unified);
        segment->setStyle(
            {selected ? tokens::blueTint() : QColor(Qt::transparent),
             selected ? tokens::blueText().resolve(this) : VersionStyle::secondary(this),
             selected ? VersionStyle::withAlpha(tokens::blue(), 0.4) : tokens::hairline().resolve(this), 0.5,
             5});
    }

    // The comparison text is the left side and the selected version the right, so the diff reads
    // from the former to the latter. A version without a prompt is compared as an empty text.
    const QString left = m_model.compareText();
    const QString right = preview.snapshot.prompt.value_or(QString());
    if (sameText(left, right)) {
        m_diffArea->setCurrentWidget(m_noDifferences);
        VersionStyle::setTextColor(m_noDifferences, VersionStyle::secondary(this));
        // The diff view keeps its former texts here. They do no harm while its page is hidden,
        // since the lines below replace them before the page comes back.
        return;
    }
    // The page is switched last, so a hidden diff view comes up with its new labels, mode and
    // texts already in place.
    m_diff->setLabels(m_model.compareLabel(), number);
    m_diff->setUnified(m_model.diffMode() == Model::DiffMode::unified);
    m_diff->setTexts(left, right);
    m_diffArea->setCurrentWidget(m_diff);
}

// Shows the text in the label or in the scrolling box, depending on its length, and colours both.
// shownInBox is the caller's record of what was last put in the box; each box needs its own, kept
// between calls, or the check for a change would compare against the wrong text.
void VersionPreviewPane::showText(QLabel* label, theme::LongTextEdit* box, QString& shownInBox,
                                  const QString& text, bool hasLine, const QColor& color) {
    // A text of exactly kLongestPiece characters still goes in the label; one more moves it to the
    // box. The size counts UTF-16 units, so a character outside the basic plane counts as two.
    const bool isLong = text.size() > theme::LongLineBreaks::kLongestPiece;
    label->setText(isLong ? QString() : theme::LongLineBreaks::shownInLabel(text));
    label->setVisible(!isLong && hasLine);
    VersionStyle::setTextColor(label, color);
    // Put in again only when it changed: the card is refreshed on every change of the model, and
    // the box would lose its scroll position and selection.
    const QString inBox = isLong ? text : QString();
    // For a short text inBox is empty, so a box that held a long text is cleared once and then
    // left alone.
    if (inBox != shownInBox) {
        box->setText(inBox);
        shownInBox = inBox;
    }
    box->setVisible(isLong);
    // HexArgb keeps the alpha, which the default name format drops: red at alpha 128 becomes
    // "#80ff0000". The type selector also matches classes derived from QPlainTextEdit.
    const QString sheet =
        QStringLiteral("QPlainTextEdit{background:transparent;color:%1;}").arg(color.name(QColor::HexArgb));
    // Setting a style sheet makes Qt work out the widget's style again, so an unchanged one is not
    // set on each refresh.
    if (box->styleSheet() != sheet)
        box->setStyleSheet(sheet);
}

// refreshDetail hands the widgets colours already resolved for the current appearance, so they
// would stay as they were after a light/dark switch without this refresh.
void VersionPreviewPane::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

void VersionPreviewPane::refreshCompareMenu() {
    // Clearing also deletes the actions the menu owns, and with them the connections made at the
    // last opening.
    m_compareMenu->clear();
    const QList<Model::CompareMenuItem> items = m_model.compareMenuItems();
    // A version's title can be any length: its item ends in "…" rather than running off the screen.
    const QFontMetrics metrics(m_compareMenu->font());
    // An estimate from the average character: at 7 pixels each, 60 characters allow 420 pixels, so
    // a text of wide letters is cut sooner than one of narrow letters.
    const int widest = metrics.averageCharWidth() * compareItemChars;
    for (qsizetype k = 0; k < items.size(); ++k) {
        const Model::CompareTarget target = items[k].target;
        // The text is shortened before menuText sees it, so what menuText changes is not measured.
        // The lambda holds its own copy of the target, as the items list is gone by the time an
        // item is chosen.
        m_compareMenu->addAction(menuText(metrics.elidedText(items[k].text, Qt::ElideRight, widest)), this,
                                 [this, target] { m_model.setCompareTarget(target); });
        // The first item is set apart from the others by a separator.
        if (k == 0)
            m_compareMenu->addSeparator();
    }
}

} // namespace cadrel::app
