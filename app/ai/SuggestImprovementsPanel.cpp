/*
 * Builds a card with the suggestions for one prompt: a header, then the sections that
 * SuggestionSections picks from the result. The content is set once in the constructor; afterwards
 * only colours, the copy button's face and the height of the improved text's box change. Widgets
 * whose colours follow the theme carry a tone property, which restyle() turns into style sheets,
 * so the builders must run before restyle() is bound. Copy and apply both work from m_improved,
 * the text as received, and closing and applying are only signalled to the owner.
 */
#include "app/ai/SuggestImprovementsPanel.h"

#include "app/ai/AIStyle.h"
#include "app/ai/SuggestionSections.h"
#include "app/outputs/AutoHeightTextView.h"
#include "theme/Appearance.h"
#include "theme/ColorMath.h"
#include "theme/FlowLayout.h"
#include "theme/LongLineBreaks.h"
#include "theme/LongTextEdit.h"
#include "theme/MacDesignTokens.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"
#include "theme/ThemeBinding.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace cadrel::app {
namespace {

namespace M = theme::MacDesignTokens;
using AIStyle::plainLabel;
using theme::ColorMath::css;
using theme::ColorMath::withOpacity;

constexpr int copiedMs = 2000;
constexpr int improvedMaxHeight = 220;
// More than the widest box shows in its greatest height.
constexpr qsizetype improvedMeasuredCharacters = 8 * 1024;
constexpr qreal cornerRadius = 14;

// Which colour a themed widget takes from the current palette.
constexpr const char* toneProperty = "suggestionTone";

QFont systemFont(int size, QFont::Weight weight = QFont::Normal, bool monospaced = false) {
    return theme::TextStyles::systemFont(size, weight, monospaced);
}

// Adds half a pixel after each letter, which keeps the small capital headings legible.
QFont trackedFont(int size, QFont::Weight weight) {
    QFont font = systemFont(size, weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return font;
}

QString capsule(const QColor& text, const QColor& fill) {
    return QStringLiteral("QLabel{color:%1;background:%2;border-radius:7px;padding:1px 5px;}")
        .arg(css(text), css(fill));
}

QString textColour(const QColor& color) {
    return QStringLiteral("QLabel{color:%1;background:transparent;}").arg(css(color));
}

QColor systemRed(const QPalette& palette) {
    return theme::SystemColors::red(theme::appearanceOf(palette));
}

// With a parent the row becomes that widget's layout. Without one it has no owner until it is
// added to another layout, so a caller must do that.
QHBoxLayout* row(int spacing, QWidget* parent = nullptr) {
    auto* layout = parent ? new QHBoxLayout(parent) : new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QVBoxLayout* column(int spacing, QWidget* parent) {
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QWidget* textRow(const QString& text, QWidget* parent) {
    // Selectable, so it must copy what came: a view that cuts a long line for display only and
    // wraps an unbroken run anywhere, where a label would need break characters in its text.
    auto* view = new AutoHeightTextView(parent);
    view->setObjectName(QStringLiteral("itemText"));
    view->setFont(systemFont(12));
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    view->showPlainText(text);
    // Only the tone is recorded here; restyle() looks for this property and writes the matching
    // style sheet.
    view->setProperty(toneProperty, QStringLiteral("primaryText"));
    return view;
}

} // namespace

SuggestImprovementsPanel::SuggestImprovementsPanel(const core::SuggestImprovementsResult& result, bool cached,
                                                   const QString& originalPrompt, QWidget* parent)
    : QWidget(parent), m_improved(result.improved.value_or(QString())) {
    setObjectName(QStringLiteral("suggestImprovementsPanel"));
    const SuggestionSections sections = SuggestionSections::of(result, originalPrompt);

    QVBoxLayout* layout = column(0, this);
    // Kept as a member because paintEvent() takes the header's geometry to place its tint and the
    // rule.
    m_header = buildHeader(cached, sections.remaining);
    layout->addWidget(m_header);
    // The rule under the header is painted; this keeps its line free.
    layout->addSpacing(1);

    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("suggestionsBody"));
    QVBoxLayout* sectionsLayout = column(16, body);
    sectionsLayout->setContentsMargins(16, 16, 16, 16);
    // The sections are added in reading order, and one that does not apply is never created, so
    // its object name cannot be found either.
    if (sections.noChanges)
        sectionsLayout->addWidget(noChangesCallout());
    // The flag stands in for a check of the optional: it may be set only when the result holds a
    // list, because the list is dereferenced right here. The same goes for the suggestions below.
    if (sections.issues)
        sectionsLayout->addWidget(listSection(QStringLiteral("issuesSection"), QStringLiteral("ISSUES FOUND"),
                                              *result.issues, QColor()));
    if (sections.suggestions)
        sectionsLayout->addWidget(listSection(QStringLiteral("suggestionsSection"),
                                              QStringLiteral("SUGGESTIONS"), *result.suggestions,
                                              M::green()));
    if (sections.improved)
        sectionsLayout->addWidget(improvedBlock(m_improved, sections.identicalToOriginal));
    layout->addWidget(body);

    // Comes last because restyle() reaches only the children that exist when it runs; a toned
    // widget added later would stay unstyled until the next run.
    theme::ThemeBinding::bind(this, [this] { restyle(); });
}

// The badge and the count are optional: the badge depends on the flag, and the count appears when
// there is a text for it, which is shown as it comes.
QWidget* SuggestImprovementsPanel::buildHeader(bool cached, const std::optional<QString>& remaining) {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("suggestionsHeader"));
    QHBoxLayout* items = row(6, header);
    items->setContentsMargins(14, 8, 14, 8);
    // The title's parts flow onto a second line in a narrow column rather than cut the count short.
    auto* titleParts = new QWidget(header);
    auto* flow = new theme::FlowLayout(titleParts, 6);
    flow->addWidget(AIStyle::symbolLabel(QStringLiteral("sparkles"), M::indigo(), 11, titleParts));
    QLabel* title =
        plainLabel(QStringLiteral("AI Improvement Suggestions"), systemFont(12, QFont::DemiBold), titleParts);
    title->setProperty(toneProperty, QStringLiteral("indigo"));
    flow->addWidget(title);
    if (cached) {
        QLabel* badge = plainLabel(QStringLiteral("cached"), systemFont(10), titleParts);
        badge->setObjectName(QStringLiteral("cachedBadge"));
        // This badge carries no tone, so restyle() passes it over and the translucent indigo set
        // here stays.
        badge->setStyleSheet(capsule(withOpacity(M::indigo(), 0.6), withOpacity(M::indigo(), 0.1)));
        flow->addWidget(badge);
    }
    if (remaining) {
        QLabel* count = plainLabel(*remaining, systemFont(10), titleParts);
        count->setObjectName(QStringLiteral("remainingCount"));
        count->setProperty(toneProperty, QStringLiteral("tertiary"));
        flow->addWidget(count);
    }
    // The title takes all the spare width, which holds the close button at the right edge.
    items->addWidget(titleParts, 1);
    m_close = new QToolButton(header);
    m_close->setObjectName(QStringLiteral("dismissSuggestions"));
    m_close->setFixedSize(22, 22);
    m_close->setAutoRaise(true);
    m_close->setToolTip(tr("Close"));
    // Drawn at the screen's pixel ratio, so the 10-pixel cross stays sharp on a dense display.
    m_close->setIcon(QIcon(AIStyle::symbolPixmap(QStringLiteral("xmark"), withOpacity(M::indigo(), 0.7), 10,
                                                 devicePixelRatioF())));
    m_close->setIconSize(QSize(10, 10));
    m_close->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;}"));
    // The panel does not hide or delete itself; whoever listens to the signal decides what closing
    // means.
    connect(m_close, &QToolButton::clicked, this, &SuggestImprovementsPanel::dismissRequested);
    items->addWidget(m_close);
    return header;
}

QWidget* SuggestImprovementsPanel::noChangesCallout() {
    auto* callout = new QWidget(this);
    callout->setObjectName(QStringLiteral("noChangesCallout"));
    // A plain QWidget paints a style sheet's background and border reliably only with this
    // attribute; the dots in the lists need it too.
    callout->setAttribute(Qt::WA_StyledBackground);
    // The rule is tied to the object name, because a bare one would also reach the child labels
    // and give each of them a border.
    callout->setStyleSheet(
        QStringLiteral("#noChangesCallout{background:%1;border:1px solid %2;border-radius:8px;}")
            .arg(css(M::greenTint()), css(withOpacity(M::green(), 0.3))));
    QHBoxLayout* items = row(6, callout);
    items->setContentsMargins(12, 8, 12, 8);
    items->addWidget(AIStyle::symbolLabel(QStringLiteral("checkmark.circle.fill"), M::green(), 12, callout));
    QLabel* text = plainLabel(QStringLiteral("Prompt already looks strong. No extra suggestions needed."),
                              systemFont(12, QFont::Medium), callout);
    text->setWordWrap(true);
    text->setProperty(toneProperty, QStringLiteral("green"));
    items->addWidget(text, 1);
    return callout;
}

// An invalid accent stands for the system red, which follows the appearance; a valid one is the
// suggestions' green. The heading, small text, takes the text shade of its colour.
QWidget* SuggestImprovementsPanel::listSection(const QString& objectName, const QString& title,
                                               const QStringList& items, const QColor& accent) {
    auto* section = new QWidget(this);
    section->setObjectName(objectName);
    QVBoxLayout* layout = column(6, section);
    QLabel* heading = plainLabel(title, trackedFont(10, QFont::Bold), section);
    heading->setProperty(toneProperty, accent.isValid() ? QStringLiteral("green") : QStringLiteral("red"));
    layout->addWidget(heading);

    auto* rows = new QWidget(section);
    QVBoxLayout* rowsLayout = column(4, rows);
    // Rows go by position: two equal items are two rows.
    for (const QString& item : items) {
        // Has no parent yet; it gets its owner when it is added to rowsLayout at the end of the
        // loop.
        QHBoxLayout* line = row(6);
        auto* dot = new QWidget(rows);
        dot->setFixedSize(5, 5);
        dot->setAttribute(Qt::WA_StyledBackground);
        // The green is written once and stays, while the red depends on the appearance and is
        // therefore left to restyle().
        if (accent.isValid())
            dot->setStyleSheet(QStringLiteral("background:%1;border-radius:2px;").arg(css(accent)));
        else
            dot->setProperty(toneProperty, QStringLiteral("redDot"));
        auto* dotColumn = new QVBoxLayout;
        // The margin lowers the dot to the first line of text, and the stretch under it keeps it
        // there when the item wraps over several lines.
        dotColumn->setContentsMargins(0, 5, 0, 0);
        dotColumn->addWidget(dot);
        dotColumn->addStretch(1);
        line->addLayout(dotColumn);
        line->addWidget(textRow(item, rows), 1);
        rowsLayout->addLayout(line);
    }
    layout->addWidget(rows);
    return section;
}

// The badge for an identical text is only a remark: the box and both buttons are built all the
// same.
QWidget* SuggestImprovementsPanel::improvedBlock(const QString& improved, bool identical) {
    auto* block = new QWidget(this);
    block->setObjectName(QStringLiteral("improvedSection"));
    QVBoxLayout* layout = column(6, block);

    QHBoxLayout* titleRow = row(6);
    QLabel* title = plainLabel(QStringLiteral("IMPROVED PROMPT"), trackedFont(10, QFont::Bold), block);
    title->setProperty(toneProperty, QStringLiteral("indigo"));
    titleRow->addWidget(title);
    if (identical) {
        QLabel* badge =
            plainLabel(QStringLiteral("Identical to original"), systemFont(9, QFont::Medium), block);
        badge->setObjectName(QStringLiteral("identicalBadge"));
        badge->setProperty(toneProperty, QStringLiteral("tertiaryCapsule"));
        titleRow->addWidget(badge);
    }
    titleRow->addStretch(1);
    layout->addLayout(titleRow);

    // Plain text only, selectable, scrolling inside a box no taller than 220; a long line is cut
    // for display only.
    m_improvedText = new theme::LongTextEdit(block);
    m_improvedText->setObjectName(QStringLiteral("improvedText"));
    m_improvedText->setReadOnly(true);
    m_improvedText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_improvedText->setFont(systemFont(12, QFont::Normal, true));
    // Without a horizontal scroll bar the end of an unbroken run could not be reached, so the wrap
    // mode set below must allow a break anywhere.
    m_improvedText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_improvedText->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_improvedText->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // fitImprovedHeight() reads the margin, font and text option back from this box, so a change
    // made here reaches the measurement without a second edit.
    m_improvedText->document()->setDocumentMargin(10);
    m_improvedText->setText(improved);
    m_improvedText->setProperty(toneProperty, QStringLiteral("textBox"));
    // The box has no final width yet, and its height depends on the width, so the fitting is left
    // to the resize events that layout brings.
    m_improvedText->installEventFilter(this);
    layout->addWidget(m_improvedText);

    QHBoxLayout* actions = row(6);
    // Created without text, icon or colours: showCopyState(), called at the end of this method,
    // sets them for the first time.
    m_copy = new QPushButton(block);
    m_copy->setObjectName(QStringLiteral("copyImproved"));
    m_copy->setFont(systemFont(12, QFont::Medium));
    m_copy->setIconSize(QSize(10, 10));
    m_copy->setCursor(Qt::PointingHandCursor);
    connect(m_copy, &QPushButton::clicked, this, &SuggestImprovementsPanel::copyImproved);
    actions->addWidget(m_copy);
    m_apply = new QPushButton(QStringLiteral("Apply to prompt"), block);
    m_apply->setObjectName(QStringLiteral("applySuggestion"));
    m_apply->setFont(systemFont(12, QFont::Medium));
    m_apply->setCursor(Qt::PointingHandCursor);
    m_apply->setProperty(toneProperty, QStringLiteral("secondaryButton"));
    // Handed over exactly as received, surrounding whitespace included.
    connect(m_apply, &QPushButton::clicked, this, [this] { emit applyRequested(m_improved); });
    actions->addWidget(m_apply);
    actions->addStretch(1);
    layout->addLayout(actions);
    showCopyState();
    return block;
}

// Reacts to a change of width only. fitImprovedHeight() sets the height, which brings another
// resize event, and measuring again for that would be wasted: 400x100 to 400x180 is ignored, while
// 400 to 380 wide is measured. The event is passed on in either case, so the box still handles it.
bool SuggestImprovementsPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_improvedText && event->type() == QEvent::Resize &&
        static_cast<QResizeEvent*>(event)->size().width() !=
            static_cast<QResizeEvent*>(event)->oldSize().width())
        fitImprovedHeight();
    return QWidget::eventFilter(watched, event);
}

// The box grows with its text up to 220. Measured on a document of its own: the box's document
// lays out lazily, only as far as it shows, so its size would follow the box's own height.
void SuggestImprovementsPanel::fitImprovedHeight() {
    // frameWidth() is one side, so the doubled value covers left and right when the text width is
    // taken, and top and bottom when the height is set.
    const int frame = 2 * m_improvedText->frameWidth();
    QTextDocument measure;
    measure.setDefaultFont(m_improvedText->font());
    measure.setDocumentMargin(m_improvedText->document()->documentMargin());
    measure.setDefaultTextOption(m_improvedText->document()->defaultTextOption());
    // The start of a long text is enough to fill the box, cut as the box cuts it.
    QString shown = m_improved.left(improvedMeasuredCharacters);
    const QList<qsizetype> cuts = theme::LongLineBreaks::cuts(shown);
    // Goes from the last cut to the first, since an insertion shifts what follows it. With cuts at
    // 10 and 20, inserting at 10 first would put the second break one character too early. This
    // relies on the cuts being in ascending order.
    for (auto cut = cuts.crbegin(); cut != cuts.crend(); ++cut)
        shown.insert(*cut, u'\n');
    measure.setPlainText(shown);
    // Before layout the box can be narrower than its frame, and a negative width would tell the
    // document not to wrap, giving a far too small height.
    measure.setTextWidth(std::max(1, m_improvedText->width() - frame));
    // Rounded up so that a fraction of a pixel does not cut the last line. With a frame of 2 in
    // all, a text 150.2 high gives 151 + 2 = 153, and one 300 high is held at 220, frame included.
    m_improvedText->setFixedHeight(
        std::min(improvedMaxHeight, int(std::ceil(measure.size().height())) + frame));
}

void SuggestImprovementsPanel::copyImproved() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // Taken from the member and not from the box, whose text may have been cut for display.
    clipboard->setText(m_improved);
    // Set before showCopyState(), which reads nothing but this flag to choose between the two
    // faces.
    m_copied = true;
    showCopyState();
    // Every copy resets the flag 2 seconds later; the timer dies with the panel.
    QTimer::singleShot(copiedMs, this, [this] {
        m_copied = false;
        showCopyState();
    });
}

// Derives the button's text, icon and colours together from m_copied, so they cannot disagree. It
// runs when the button is built, after a copy, and when the flag falls back.
void SuggestImprovementsPanel::showCopyState() {
    // Without the improved block there is no copy button to dress.
    if (!m_copy)
        return;
    const QColor foreground = m_copied ? M::greenText().resolve(this) : M::indigoText().resolve(this);
    const QColor fill = m_copied ? M::greenTint() : withOpacity(M::indigo(), 0.12);
    m_copy->setText(m_copied ? QStringLiteral("Copied!") : QStringLiteral("Copy improved prompt"));
    // The symbol has its colour drawn in, so it is made anew in the same colour as the text next
    // to it.
    m_copy->setIcon(
        QIcon(AIStyle::symbolPixmap(m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"),
                                    foreground, 10, devicePixelRatioF())));
    m_copy->setStyleSheet(
        QStringLiteral("QPushButton{color:%1;background:%2;border:none;border-radius:7px;padding:5px 10px;}")
            .arg(css(foreground), css(fill)));
}

// Resolves the colours from the palette as it is now and writes a style sheet for each descendant
// with a known tone, replacing the one it had. A new tone needs a branch here, or its widget keeps
// the default look.
void SuggestImprovementsPanel::restyle() {
    const QPalette& colours = palette();
    const QColor primary = theme::SystemColors::label(colours);
    const QColor secondary = theme::SystemColors::secondaryLabel(colours);
    const QColor tertiary = theme::SystemColors::tertiaryLabel(colours);
    const QColor red = systemRed(colours);
    const QColor gray = withOpacity(QColor(Qt::gray), 0.1);
    for (QWidget* widget : findChildren<QWidget*>()) {
        // A widget without the property yields an empty string and keeps whatever style its
        // builder gave it.
        const QString tone = widget->property(toneProperty).toString();
        if (tone.isEmpty())
            continue;
        // The rules name a widget class, so a tone works only on that class: "green" and
        // "tertiary" become QLabel rules and would do nothing on a button. "redDot" has no
        // selector and fits the plain dot widgets.
        if (tone == QLatin1String("primaryText"))
            widget->setStyleSheet(
                QStringLiteral("QTextBrowser{color:%1;background:transparent;}").arg(css(primary)));
        else if (tone == QLatin1String("tertiary"))
            widget->setStyleSheet(textColour(tertiary));
        else if (tone == QLatin1String("tertiaryCapsule"))
            widget->setStyleSheet(capsule(tertiary, gray));
        else if (tone == QLatin1String("red"))
            widget->setStyleSheet(textColour(theme::SystemColors::redText(theme::appearanceOf(colours))));
        else if (tone == QLatin1String("indigo"))
            widget->setStyleSheet(textColour(M::indigoText().resolve(colours)));
        else if (tone == QLatin1String("green"))
            widget->setStyleSheet(textColour(M::greenText().resolve(colours)));
        else if (tone == QLatin1String("redDot"))
            widget->setStyleSheet(QStringLiteral("background:%1;border-radius:2px;").arg(css(red)));
        else if (tone == QLatin1String("secondaryButton"))
            widget->setStyleSheet(
                QStringLiteral(
                    "QPushButton{color:%1;background:%2;border:none;border-radius:7px;padding:5px 10px;}")
                    .arg(css(secondary), css(gray)));
        else if (tone == QLatin1String("textBox"))
            widget->setStyleSheet(QStringLiteral("QPlainTextEdit{color:%1;background:%2;border:1px solid %3;"
                                                 "border-radius:8px;}")
                                      .arg(css(primary), css(M::surface().resolve(colours)),
                                           css(withOpacity(M::indigo(), 0.3))));
    }
    update();
}

// Paints beneath the child widgets in a fixed order: the card's tint, the header's strip, the
// rule, and the outline last, so that the strip does not cover it.
void SuggestImprovementsPanel::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn in by half a pixel, so the 1-pixel outline lies on pixel centres and is not cut at the
    // widget's edge.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath card;
    card.addRoundedRect(bounds, cornerRadius, cornerRadius);
    painter.fillPath(card, withOpacity(M::indigo(), 0.06));
    painter.save();
    // The header strip is a plain rectangle, and its square corners would stick out of the card's
    // rounded ones. The clip is lifted again before the outline, which would otherwise lose its
    // outer half.
    painter.setClipPath(card);
    const QRect header = m_header->geometry();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. A header 38 high at the
    // top ends at row 37, so the strip covers rows 0 to 37 and the rule takes row 38, the one the
    // constructor's spacing keeps free.
    painter.fillRect(QRect(0, 0, width(), header.bottom() + 1), withOpacity(M::indigo(), 0.1));
    painter.fillRect(QRect(0, header.bottom() + 1, width(), 1), withOpacity(M::indigo(), 0.18));
    painter.restore();
    painter.setPen(QPen(withOpacity(M::indigo(), 0.3), 1));
    painter.drawPath(card);
}

} // namespace cadrel::app
