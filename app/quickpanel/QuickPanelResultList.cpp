/*
 * Lays out and paints the panel's ranked results as one custom-drawn widget: the model supplies
 * the sections and the selection, the library the records behind their ids. All geometry starts
 * from placement(), recomputed from the model on each call, so hit testing, scrolling and painting
 * agree on where a row lies. It also stores the total height that sizeHint() reports, so
 * relayout() has to run after the sections or the selection change. Painting resolves each item
 * into a RowLook, then draws every kind of item with the same steps and records the preview lines
 * it showed.
 */
#include "app/quickpanel/QuickPanelResultList.h"

#include "app/quickpanel/QuickPanelLibrary.h"
#include "app/quickpanel/QuickPanelModel.h"
#include "app/quickpanel/QuickPanelPreviewText.h"
#include "core/models/PromptParsing.h"
#include "theme/AppColors.h"
#include "theme/CadrelCoreOutputTypeMacBridge.h"
#include "theme/LongLineBreaks.h"
#include "theme/MacDesignTokens.h"
#include "theme/SymbolImage.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace cadrel::app {

namespace {

using namespace QuickPanelSearch;

// A title or subtitle is elided to one row: a row is never wider than this many characters, and
// what lies past them is never measured.
constexpr qsizetype kLongestShown = 1000;

// What one row shows once the kind of its item has been resolved. paintRow fills in only what
// applies to that kind; a field left at its default makes the drawing steps skip that part, so
// they need not ask again what the item was.
struct RowLook {
    QString symbol;
    QColor tint;
    QString title;
    QString subtitle;
    QString trailing; // a key cap
    bool favorite = false;
    bool variables = false;
    bool isPrompt = false;
    QString preview;
    bool copied = false;
};

QString actionSymbol(ActionID action) {
    switch (action) {
    case ActionID::newPrompt:
        return "plus";
    case ActionID::newFromAI:
        return "sparkles";
    case ActionID::openPlayground:
        return "play.fill";
    case ActionID::openSettings:
        return "gearshape";
    case ActionID::openLibrary:
        return "tray.full";
    }
    return {};
}

// newPrompt, openSettings and openLibrary share the default tint, as would an action added without
// a case here.
QColor actionTint(ActionID action) {
    switch (action) {
    case ActionID::newFromAI:
        return theme::MacDesignTokens::indigo();
    case ActionID::openPlayground:
        return theme::MacDesignTokens::orange();
    default:
        return theme::MacDesignTokens::blue();
    }
}

// Joins up to three parts with a middle dot and leaves out any that is empty or zero, so no
// separator stands alone. Tags a, b and c with one copy and two variables give "#a #b · 1 use · 2
// variables": the third tag is dropped and "use" stays singular. A prompt with none of them gives
// an empty subtitle.
QString promptDetail(const core::CachedPrompt& prompt) {
    QStringList parts;
    const QStringList tags = prompt.tags().mid(0, 2);
    if (!tags.isEmpty()) {
        QStringList marked;
        for (const QString& tag : tags)
            marked << QStringLiteral("#") + tag;
        parts << marked.join(' ');
    }
    if (prompt.copyCount() >= 1)
        parts << QStringLiteral("%1 use%2").arg(prompt.copyCount()).arg(prompt.copyCount() == 1 ? "" : "s");
    // The names are worked out from the prompt's text here, so this runs for each prompt row on
    // every paint.
    const qsizetype variables = core::PromptParsing::variableNames(prompt.promptText()).size();
    if (variables > 0)
        parts << QStringLiteral("%1 variable%2").arg(variables).arg(variables == 1 ? "" : "s");
    return parts.join(QStringLiteral(" \u00B7 "));
}

// Works on a copy, so the widget's own font is unchanged. The spacing is absolute, in pixels added
// between letters, not a percentage.
QFont scaledFont(const QFont& base, qreal points, QFont::Weight weight, qreal letterSpacing = 0) {
    QFont font = base;
    font.setPointSizeF(points);
    font.setWeight(weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

// A symbol in one colour at a point; nothing where the icon theme has none.
void drawSymbol(QPainter& painter, const QString& symbol, int size, const QColor& tint, const QPointF& at,
                qreal devicePixelRatio) {
    const QPixmap pixmap =
        theme::SymbolImage::tinted(theme::SymbolImage::icon(symbol), size, tint, devicePixelRatio);
    if (!pixmap.isNull())
        painter.drawPixmap(at, pixmap);
}

} // namespace

QuickPanelResultList::QuickPanelResultList(QuickPanelModel& model, QuickPanelLibrary& library,
                                           QWidget* parent)
    : QWidget(parent), m_model(model), m_library(library) {
    setObjectName("QuickPanelResultList");
}

// Stacks headings and rows from the top, with 6 pixels of padding above and below, and sets
// m_height as a side effect. One section of two prompts with the first selected runs 6 + 26 + (52
// + 48) + 52 + 6 = 190. The section and item numbers index the model's current sections, so a
// result must not be kept across a change of the model.
QList<QuickPanelResultList::Placed> QuickPanelResultList::placement() {
    QList<Placed> placed;
    int y = 6;
    const auto& sections = m_model.sections();
    const auto selected = m_model.selectedItemID();
    for (int s = 0; s < sections.size(); ++s) {
        placed.append({QRect(0, y, width(), headerHeight), s, -1});
        y += headerHeight;
        for (int i = 0; i < sections[s].items.size(); ++i) {
            const Item& item = sections[s].items[i];
            // Only a selected prompt grows by the preview; a selected collection, tag or action
            // keeps the plain row height.
            const bool withPreview = item.asPrompt() && selected == item.id();
            const int h = rowHeight + (withPreview ? previewHeight : 0);
            placed.append({QRect(0, y, width(), h), s, i});
            y += h;
        }
    }
    m_height = y + 6;
    return placed;
}

// Called for its side effect on m_height, which the next line and sizeHint() read; the rectangles
// themselves are dropped. The size hint changes with the height, hence updateGeometry() as well as
// a repaint.
void QuickPanelResultList::relayout() {
    placement();
    setMinimumHeight(m_height);
    updateGeometry();
    update();
}

// Adds up the same parts as placement(), the 12 being its two paddings of 6, but counts one
// preview whenever any prompt is listed. Two prompts in one section give 12 + 26 + 104 + 48 = 190
// whichever is selected. Any change to the spacing in placement() has to be made here too.
int QuickPanelResultList::heightWithAPreview() {
    int height = 12;
    bool anyPrompt = false;
    for (const Section& section : m_model.sections()) {
        height += headerHeight + rowHeight * int(section.items.size());
        anyPrompt = anyPrompt || std::any_of(section.items.cbegin(), section.items.cend(),
                                             [](const Item& item) { return item.asPrompt(); });
    }
    return height + (anyPrompt ? previewHeight : 0);
}

// Reports the height from the last placement(), so it is 0 until one has run.
QSize QuickPanelResultList::sizeHint() const {
    return {720, m_height};
}

// Headings are passed over, so a point on one, or in the padding, gives an empty id. Rows are
// tested at the full width of the list, including the side margins outside the painted highlight.
QString QuickPanelResultList::itemAt(const QPoint& point) {
    const auto& sections = m_model.sections();
    for (const Placed& p : placement()) {
        if (p.item >= 0 && p.rect.contains(point))
            return sections[p.section].items[p.item].id();
    }
    return {};
}

QRect QuickPanelResultList::selectedRect() {
    const auto& sections = m_model.sections();
    const auto selected = m_model.selectedItemID();
    for (const Placed& p : placement()) {
        if (p.item >= 0 && selected == sections[p.section].items[p.item].id())
            return p.rect;
    }
    return {};
}

// Headings come before their rows in the placement, so `heading` holds the one of the section
// being walked when the selected row is reached. The union is taken only for a section's first
// row, where the two rectangles touch; for a later row it would span the rows between.
QRect QuickPanelResultList::selectionWithHeading() {
    const auto& sections = m_model.sections();
    const auto selected = m_model.selectedItemID();
    QRect heading;
    for (const Placed& p : placement()) {
        if (p.item < 0)
            heading = p.rect;
        else if (selected == sections[p.section].items[p.item].id())
            return p.item == 0 ? p.rect.united(heading) : p.rect;
    }
    return {};
}

// Any mouse button counts as a click, and the modifier keys held at that moment go along for the
// model to interpret. A press on a heading or in the padding does nothing.
void QuickPanelResultList::mousePressEvent(QMouseEvent* event) {
    const QString id = itemAt(event->position().toPoint());
    if (!id.isEmpty())
        m_model.click(id, QGuiApplication::keyboardModifiers());
}

void QuickPanelResultList::paintEvent(QPaintEvent*) {
    // Cleared first because only a selected prompt's row fills it again; otherwise shownPreview()
    // would go on reporting lines that are no longer on screen.
    m_shownPreview.clear();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto sections = m_model.sections();
    for (const Placed& p : placement()) {
        if (p.item >= 0) {
            paintRow(painter, p.rect, p.section, p.item);
            continue;
        }
        painter.setFont(scaledFont(font(), 8, QFont::DemiBold, 0.6));
        painter.setPen(QColor(255, 255, 255, 110));
        painter.drawText(p.rect.adjusted(18, 8, -18, -2), Qt::AlignLeft | Qt::AlignBottom,
                         sections[p.section].title.toUpper());
    }
}

// Works in two halves: the first turns the item into a RowLook, the second draws it without regard
// to its kind, apart from the key cap of actions. Prompt and collection items carry only an id, so
// their records are looked up on each paint.
void QuickPanelResultList::paintRow(QPainter& painter, const QRect& rect, int section, int index) {
    const Item item = m_model.sections()[section].items[index];
    const bool selected = m_model.selectedItemID() == item.id();
    RowLook look;
    if (const auto* p = item.asPrompt()) {
        // An id the library no longer knows leaves its row blank, while placement() still keeps
        // the space for it.
        const auto prompt = m_library.prompt(p->id);
        if (!prompt)
            return;
        look.isPrompt = true;
        look.symbol = core::OutputTypes::sfSymbol(prompt->outputType());
        look.tint = theme::CadrelCoreOutputTypeMacBridge::accentColor(prompt->outputType());
        look.title = prompt->title().isEmpty() ? QStringLiteral("Untitled") : prompt->title();
        look.subtitle = promptDetail(*prompt);
        look.favorite = prompt->favorite();
        look.variables = prompt->hasVariables();
        look.copied = m_model.copiedID() == prompt->id();
        // Only the selected row opens a preview. Two lines are shown at most, so 400 characters
        // are taken instead of laying out a text of any length.
        if (selected) {
            look.preview = prompt->promptText().left(400);
            look.trailing =
                prompt->hasVariables() ? QStringLiteral("\u21E5 fill") : QStringLiteral("\u21B5 copy");
        }
    } else if (const auto* c = item.asCollection()) {
        const auto collection = m_library.collection(c->id);
        if (!collection)
            return;
        look.symbol = "folder.fill";
        look.tint = theme::AppColors::accent().dark();
        look.title = collection->name();
        look.subtitle = "Filter to this collection";
    } else if (const auto* t = item.asTag()) {
        look.symbol = "tag.fill";
        look.tint = theme::AppColors::violet().dark();
        look.title = "#" + t->name;
        look.subtitle = "Filter to this tag";
    } else if (const auto* a = item.asAction()) {
        const auto info = actionInfo().value(a->id);
        look.symbol = actionSymbol(a->id);
        look.tint = actionTint(a->id);
        look.title = info.label;
        look.subtitle = info.hint;
        look.trailing = info.shortcut;
    }

    // The highlight is inset 8 pixels from the list's sides, and the content a further 16, so the
    // icon tile starts 24 pixels in.
    const QRectF row = QRectF(rect).adjusted(8, 0, -8, 0);
    if (selected) {
        QPainterPath highlight;
        highlight.addRoundedRect(row, 8, 8);
        painter.fillPath(highlight, theme::MacDesignTokens::focusRing());
    }
    const QRectF content = row.adjusted(16, 8, -16, -8);
    // Icon tile.
    const QRectF tile(content.left(), content.top() + 6, 22, 22);
    QPainterPath tilePath;
    tilePath.addRoundedRect(tile, 5, 5);
    QColor tileFill = look.tint;
    tileFill.setAlphaF(look.isPrompt ? 0.22f : 0.18f);
    painter.fillPath(tilePath, tileFill);
    drawSymbol(painter, look.symbol, 12, look.tint, QPointF(tile.left() + 5, tile.top() + 5),
               devicePixelRatioF());

    const qreal textLeft = tile.right() + 12;
    const QFont titleFont = scaledFont(font(), 10.5, QFont::Medium);
    painter.setFont(titleFont);
    painter.setPen(QColor(255, 255, 255, 235));
    // The 90 pixels kept free on the right hold the 86-pixel trailing area, where the key cap or
    // "Copied" goes, and a gap of 4. The subtitle is held to the same width.
    const QRectF titleRect(textLeft, content.top(), content.right() - textLeft - 90, 20);
    const QString title =
        painter.fontMetrics().elidedText(theme::LongLineBreaks::onOneLine(look.title.left(kLongestShown)),
                                         Qt::ElideRight, int(titleRect.width()));
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, title);
    // Measured on the elided title while the title font is still set, so the marks follow the text
    // as drawn. This has to come before the painter switches to the small font.
    qreal markX = textLeft + painter.fontMetrics().horizontalAdvance(title) + 6;
    const QFont small = scaledFont(font(), 8.5, QFont::Normal);
    const QFont mono = scaledFont(QFontDatabase::systemFont(QFontDatabase::FixedFont), 8.5, QFont::Normal);
    painter.setFont(small);
    auto mark = [&](const QString& symbol, const QColor& tint) {
        drawSymbol(painter, symbol, 11, tint, QPointF(markX, content.top() + 4.5), devicePixelRatioF());
        markX += 17;
    };
    if (look.favorite)
        mark("star.fill", theme::MacDesignTokens::yellow());
    if (look.variables)
        mark("curlybraces", theme::MacDesignTokens::indigo());
    painter.setPen(QColor(255, 255, 255, 150));
    painter.drawText(
        QRectF(textLeft, content.top() + 20, titleRect.width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
        painter.fontMetrics().elidedText(theme::LongLineBreaks::onOneLine(look.subtitle.left(kLongestShown)),
                                         Qt::ElideRight, int(titleRect.width())));

    if (!look.preview.isEmpty()) {
        // Starts 40 pixels below the content's top, under the title's 20 and the subtitle's 16.
        // With the content inset of 8 that is 48 into the row, and its height of 40 ends it at 88
        // of the 100 pixels placement() gave the row.
        const QRectF previewBox(textLeft, content.top() + 40, content.right() - textLeft, previewHeight - 8);
        QPainterPath box;
        box.addRoundedRect(previewBox, 6, 6);
        painter.fillPath(box, QColor(255, 255, 255, 20));
        painter.setFont(mono);
        painter.setPen(QColor(255, 255, 255, 204));
        const QRectF textBox = previewBox.adjusted(8, 6, -8, -6);
        m_shownPreview = QuickPanelPreviewText::lines(look.preview, mono, textBox.width(), 2);
        const qreal lineHeight = QFontMetricsF(mono).lineSpacing();
        for (qsizetype i = 0; i < m_shownPreview.size(); ++i)
            painter.drawText(
                QRectF(textBox.left(), textBox.top() + qreal(i) * lineHeight, textBox.width(), lineHeight),
                Qt::AlignLeft | Qt::AlignTop, m_shownPreview.at(i));
        // "Copied" below is measured and drawn in the painter's current font, so the small one has
        // to be restored after the preview's fixed-width lines.
        painter.setFont(small);
    }

    // One slot with an order of precedence: "Copied" replaces the key cap while the prompt is the
    // one last reported by copiedID(). Otherwise a cap appears for a selected prompt and for an
    // action whether selected or not. Collections, tags and an action with an empty shortcut show
    // nothing here.
    const QRectF trailing(content.right() - 86, content.top(), 86, 22);
    if (look.copied) {
        const QColor green = theme::AppColors::green().dark();
        painter.setPen(green);
        const qreal w = painter.fontMetrics().horizontalAdvance(QStringLiteral("Copied"));
        painter.drawText(trailing, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Copied"));
        drawSymbol(painter, "checkmark.circle.fill", 11, green,
                   QPointF(trailing.right() - w - 15, trailing.top() + 5.5), devicePixelRatioF());
    } else if (!look.trailing.isEmpty() && (selected || item.asAction())) {
        painter.setFont(mono);
        // Measured in the fixed-width font just set, plus 5 pixels on each side; the cap then
        // grows leftwards from the right edge.
        const qreal w = painter.fontMetrics().horizontalAdvance(look.trailing) + 10;
        const QRectF cap(trailing.right() - w, trailing.top() + 3, w, 16);
        QPainterPath capPath;
        capPath.addRoundedRect(cap, 4, 4);
        painter.fillPath(capPath, QColor(255, 255, 255, 30));
        // Brighter than a row's subtitle: the cap's fill over the selected row's tint leaves the
        // subtitle's white below 4.5:1.
        painter.setPen(QColor(255, 255, 255, 180));
        painter.drawText(cap, Qt::AlignCenter, look.trailing);
    }
}

} // namespace cadrel::app
