/*
 * Draws the list's filters and sort order as a popup and writes the user's choices back to the
 * window state. The controls keep no choices of their own: a click computes a new value from the
 * state's current one and sets it there. The state's changed signal then runs rebuild, which
 * throws the sections away, creates them again from the state and ends with fitHeight. Handlers
 * must therefore expect the control that was clicked to be replaced while they are still running.
 */
#include "app/library/PromptFilterPopover.h"

#include "app/common/LibraryIndex.h"
#include "app/library-model/FilterPopoverModel.h"
#include "app/library-model/LibraryWindowState.h"
#include "app/library/LibraryTexts.h"
#include "theme/AppColors.h"
#include "theme/CadrelCoreOutputTypeMacBridge.h"
#include "theme/ColorMath.h"
#include "theme/FlowLayout.h"
#include "theme/Hairline.h"
#include "theme/MacDesignTokens.h"
#include "theme/SymbolImage.h"
#include "theme/TextShade.h"
#include "theme/ThemeBinding.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadrel::app {
namespace {

// A chosen chip is tinted with `color` and writes its title in `text`, a shade of it that reads on
// the tint.
QToolButton* chip(const QString& symbol, const QString& title, bool selected, const QColor& color,
                  const QColor& text, QWidget* parent) {
    auto* b = new QToolButton(parent);
    // The glyph and the title share one string, so a chip without a symbol must also leave out the
    // separating space.
    b->setText(symbol.isEmpty() ? title : theme::SymbolImage::glyph(symbol) + ' ' + title);
    b->setCheckable(true);
    b->setChecked(selected);
    b->setAutoRaise(true);
    // The 11px corner radius in the style sheets below is half of this height, which gives the
    // chip round ends; change the two together.
    b->setFixedHeight(22);
    QFont f = b->font();
    f.setPixelSize(11);
    f.setWeight(selected ? QFont::DemiBold : QFont::Medium);
    b->setFont(f);
    if (selected) {
        QColor fill = color;
        fill.setAlphaF(0.18);
        // HexArgb keeps the alpha in the colour name, which the default format would drop, leaving
        // a solid fill. An alpha of 0.18 is about 46 of 255, so pure red is written as #2eff0000.
        b->setStyleSheet(
            QStringLiteral("QToolButton{color:%1;background:%2;border-radius:11px;padding:0 8px;}")
                .arg(text.name(), fill.name(QColor::HexArgb)));
    } else {
        // The outline is resolved to a fixed colour at this moment, so the chip does not follow a
        // later palette change by itself.
        b->setStyleSheet(QStringLiteral("QToolButton{border:1px solid %1;border-radius:11px;padding:0 8px;}")
                             .arg(theme::ColorMath::css(theme::AppColors::chipOutline().resolve(parent))));
    }
    return b;
}

QWidget* divider(QWidget* parent) {
    return new theme::Hairline(parent);
}

} // namespace

// A Qt::Popup window closes by itself on a click outside it. m_content is created without a parent
// and becomes owned by the scroll area through setWidget.
PromptFilterPopover::PromptFilterPopover(LibraryWindowState* state, QWidget* parent)
    : QFrame(parent, Qt::Popup), m_state(state), m_scroll(new QScrollArea(this)), m_content(new QWidget),
      m_layout(new QVBoxLayout(m_content)) {
    setObjectName(QStringLiteral("PromptFilterPopover"));
    setFrameShape(QFrame::StyledPanel);
    // Only the width is fixed here; fitHeight sets the height after each rebuild, because it
    // depends on how the chips wrap at this width.
    setFixedWidth(320);
    // Chip rows wrap, so the page's height depends on its width: the scroll area lays it out at
    // the popover's width, and scrolls when many tags make it taller than the screen allows.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_content);
    outer->addWidget(m_scroll);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // Connected to the general change signal, so edits made elsewhere, such as in the search, also
    // refresh the chips and the footer's count.
    connect(m_state, &LibraryWindowState::changed, this, &PromptFilterPopover::rebuild);
    // The chips take their colours from the palette: an appearance switch rebuilds them.
    theme::ThemeBinding::bind(this, [this] { rebuild(); });
}

QString PromptFilterPopover::summaryText() const {
    return LibraryTexts::popoverSummary(m_state->listFilters().activeCount(),
                                        m_state->visiblePrompts().size());
}

// The popup can close without the button that opened it being involved, so the state is told here;
// otherwise it would still say that the popover is showing.
void PromptFilterPopover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    if (m_state)
        m_state->setShowingFilterPopover(false);
}

// Expects a layout without a parent. Adding it to the box's layout moves its widgets from the
// popover to the box, so deleting the box later deletes the whole section.
QWidget* PromptFilterPopover::section(const QString& title, QLayout* content) {
    auto* box = new QWidget(this);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(12, 10, 12, 10);
    v->setSpacing(6);
    auto* heading = new QLabel(title.toUpper(), box);
    QFont f = heading->font();
    f.setPixelSize(10);
    f.setWeight(QFont::DemiBold);
    heading->setFont(f);
    heading->setForegroundRole(QPalette::PlaceholderText);
    v->addWidget(heading);
    v->addLayout(content);
    return box;
}

void PromptFilterPopover::rebuild() {
    // takeAt hands over the layout item but not the widget it holds, so the two are disposed of
    // separately.
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        // Deleted later, not at once: a rebuild may have been started by a click on a button
        // inside this very widget, whose handler has yet to return.
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // A snapshot used for drawing only. The click handlers read the filters from the state again,
    // so they build on its current value.
    const PromptListFilters filters = m_state->listFilters();
    LibraryIndex* queries = m_state->queries();

    // Header.
    auto* header = new QWidget(this);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(12, 10, 12, 10);
    auto* title =
        new QLabel(theme::SymbolImage::glyph("magnifyingglass") + QStringLiteral(" Filter prompts"), header);
    h->addWidget(title);
    h->addStretch();
    // With no filter active there is nothing to reset, and the button is left out.
    if (filters.isActive()) {
        auto* reset = new QPushButton(QStringLiteral("Reset"), header);
        reset->setObjectName(QStringLiteral("reset"));
        reset->setFlat(true);
        connect(reset, &QPushButton::clicked, this, [this] {
            PromptListFilters f = m_state->listFilters();
            f.reset();
            m_state->setListFilters(f);
        });
        h->addWidget(reset);
    }
    m_layout->addWidget(header);
    m_layout->addWidget(divider(this));

    // Type.
    auto* types = new theme::FlowLayout(nullptr, 5);
    for (core::OutputType type : core::OutputTypes::allCases()) {
        const QColor accent = theme::CadrelCoreOutputTypeMacBridge::accentColor(type);
        auto* b = chip(core::OutputTypes::sfSymbol(type), core::OutputTypes::label(type),
                       filters.outputType == type, accent, theme::TextShade::of(accent, this), this);
        // clicked is emitted for user clicks and not for setChecked, so setting up the chips does
        // not write back to the state. The type is captured by value because the loop variable is
        // gone by then.
        connect(b, &QToolButton::clicked, this, [this, type] {
            m_state->setListFilters(FilterPopoverModel::toggledOutputType(m_state->listFilters(), type));
        });
        types->addWidget(b);
    }
    m_layout->addWidget(section(QStringLiteral("Type"), types));
    m_layout->addWidget(divider(this));

    // Tags: shown only; the list's search filters by tag.
    const QStringList tags =
        queries ? FilterPopoverModel::availableTags(queries->allPrompts(), queries->index()) : QStringList();
    // Without an index, or with no tags in use, the heading and its divider are left out along
    // with the chips.
    if (!tags.isEmpty()) {
        auto* flow = new theme::FlowLayout(nullptr, 5);
        // mid accepts a length beyond the end, so a short list is shown whole and a long one is
        // cut at maxTagChips.
        for (const QString& tag : tags.mid(0, FilterPopoverModel::maxTagChips))
            flow->addWidget(chip({}, '#' + tag, false, theme::MacDesignTokens::indigo(),
                                 theme::TextShade::of(theme::MacDesignTokens::indigo(), this), this));
        m_layout->addWidget(section(QStringLiteral("Tags"), flow));
        m_layout->addWidget(divider(this));
    }

    // Model.
    const QStringList models =
        queries ? FilterPopoverModel::availableModels(queries->allPrompts()) : QStringList();
    if (!models.isEmpty()) {
        auto* rows = new QVBoxLayout;
        rows->setSpacing(4);
        for (const QString& model : models) {
            auto* box = new QCheckBox(model, this);
            // The check mark comes from the snapshot, while the handler below asks the model to
            // toggle this entry in the current filters.
            box->setChecked(FilterPopoverModel::isModelChecked(filters, model));
            connect(box, &QCheckBox::clicked, this, [this, model] {
                m_state->setListFilters(FilterPopoverModel::toggledModel(m_state->listFilters(), model));
            });
            rows->addWidget(box);
        }
        m_layout->addWidget(section(QStringLiteral("Model"), rows));
        m_layout->addWidget(divider(this));
    }

    // Status.
    auto* status = new theme::FlowLayout(nullptr, 5);
    // Paired by position with statusFlags(): the first flag gets yellow, the fourth orange. That
    // list must not hold more than these four entries, or the index below runs past the array; a
    // new flag needs a colour here in the matching place.
    const QColor colors[] = {theme::MacDesignTokens::yellow(), theme::MacDesignTokens::indigo(),
                             theme::MacDesignTokens::green(), theme::MacDesignTokens::orange()};
    int i = 0;
    for (FilterPopoverModel::StatusFlag flag : FilterPopoverModel::statusFlags()) {
        const QColor& fill = colors[i++];
        auto* b = chip(FilterPopoverModel::statusSymbol(flag), FilterPopoverModel::statusTitle(flag),
                       FilterPopoverModel::isOn(filters, flag), fill, theme::TextShade::of(fill, this), this);
        connect(b, &QToolButton::clicked, this, [this, flag] {
            m_state->setListFilters(FilterPopoverModel::toggled(m_state->listFilters(), flag));
        });
        status->addWidget(b);
    }
    m_layout->addWidget(section(QStringLiteral("Status"), status));
    m_layout->addWidget(divider(this));

    // Sort.
    auto* sorts = new QVBoxLayout;
    sorts->setSpacing(4);
    for (PromptSort sort : PromptSorts::allCases()) {
        auto* radio = new QRadioButton(PromptSorts::label(sort), this);
        // Radio buttons under one parent normally uncheck each other. Here the state alone
        // decides: the button whose sort equals listSort() is checked at each rebuild.
        radio->setAutoExclusive(false);
        radio->setChecked(m_state->listSort() == sort);
        connect(radio, &QRadioButton::clicked, this, [this, sort] { m_state->setListSort(sort); });
        sorts->addWidget(radio);
    }
    m_layout->addWidget(section(QStringLiteral("Sort"), sorts));
    m_layout->addWidget(divider(this));

    // Footer.
    auto* footer = new QLabel(summaryText(), this);
    footer->setObjectName(QStringLiteral("summary"));
    footer->setContentsMargins(12, 10, 12, 10);
    m_layout->addWidget(footer);
    // Has to come last, since it measures the sections that are in the layout at this point.
    fitHeight();
}

// Sets the popover's height to that of its page, up to a share of the screen; beyond that the
// scroll area takes over.
void PromptFilterPopover::fitHeight() {
    // The frame is drawn at both edges: with a frame width of 1 the page is laid out 318 pixels
    // wide, and 2 are added back to the height at the end.
    const int frame = 2 * frameWidth();
    const int width = this->width() - frame;
    // A widget put into a page already on screen is shown only later, and until then the layout
    // leaves it out: measured then, a popover rebuilt while open (a filter chosen in it) shrank to
    // its frame, a grey line under the filter button. Shown now, the page is measured whole.
    for (int k = 0; k < m_layout->count(); ++k) {
        // While the page is hidden nothing needs showing here, because Qt shows such children
        // together with their parent.
        if (QWidget* widget = m_layout->itemAt(k)->widget(); widget && m_content->isVisible())
            widget->show();
    }
    // Brings the layout up to date with the sections just added before it is measured.
    m_layout->activate();
    // Wrapped chip rows grow taller as the width shrinks, so the height is asked for at the real
    // width; the plain size hint serves a page whose height does not depend on it.
    const int page = m_layout->hasHeightForWidth() ? m_layout->totalHeightForWidth(width)
                                                   : m_layout->totalSizeHint().height();
    // Prefers the parent's screen, so the limit fits the display the window is on; without a
    // parent the primary screen is used.
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    // With 1000 pixels available the limit is 800: a page of 1200 is held to 800 and scrolls, one
    // of 500 keeps its height. If no screen is known, the page's own height is the limit.
    const int limit = screen ? screen->availableGeometry().height() * 4 / 5 : page;
    setFixedHeight(std::min(page, limit) + frame);
}

} // namespace cadrel::app
