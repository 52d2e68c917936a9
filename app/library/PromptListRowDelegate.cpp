/*
 * Draws one row of a prompt list: a title line with tile, badge and marks, then description,
 * metadata and tags where the prompt has them. contentHeight() decides how tall a row is and
 * paint() walks down the same sections with the same gaps, so a change to one has to be made in
 * the other. Heights are measured at a fixed width and kept in the search index entry and the
 * model, without the density's padding. The copy button is no widget: it is painted in
 * copyButtonRect(), and the mouse and tooltip handlers test that same rectangle.
 */
#include "app/library/PromptListRowDelegate.h"

#include "app/common/PromptSearchIndex.h"
#include "app/library/LibraryTexts.h"
#include "app/library/PromptListModel.h"
#include "app/library/TagPillLayout.h"
#include "theme/AppColors.h"
#include "theme/CadrelCoreOutputTypeMacBridge.h"
#include "theme/LongLineBreaks.h"
#include "theme/MacDesignTokens.h"
#include "theme/SymbolImage.h"
#include "theme/SystemColors.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace cadrel::app {
namespace {

namespace Tokens = theme::MacDesignTokens;

constexpr int hPad = 14;
// The 16 pixel tile plus its 8 pixel gap: the text below starts where the title starts.
constexpr int indent = 24;
constexpr int titleHeight = 18;
constexpr int metaHeight = 15;
constexpr int tagHeight = 16;
// The width descriptions are measured at, whatever the row's real width; after both paddings and
// the indent 380 - 28 - 24 = 328 remain for text.
constexpr int nominalWidth = 380;
constexpr int minimumRowWidth = 120;

QFont font(const QFont& base, int pixelSize, QFont::Weight weight = QFont::Normal) {
    QFont f(base);
    // The size is set in pixels, so the fixed line heights above fit whatever size the view's font
    // has.
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(alpha);
    return c;
}

bool hasDescription(const core::CachedPrompt& p) {
    return p.promptDescription() && !p.promptDescription()->isEmpty();
}

bool hasModel(const core::CachedPrompt& p) {
    return p.model() && !p.model()->isEmpty();
}

bool hasMetadata(const core::CachedPrompt& p) {
    return hasModel(p) || p.hasVariables() || p.copyCount() >= 1;
}

// Measuring and eliding lay out the text they are given: only the start of a description or title
// of megabytes, all a row can show, so a paint stays quick.
int descriptionHeight(const QFont& base, int width, const QString& text) {
    const QFontMetrics fm(font(base, 12));
    const QRect r = fm.boundingRect(QRect(0, 0, width, fm.lineSpacing() * 2), Qt::TextWordWrap,
                                    theme::LongLineBreaks::shownStart(text));
    // boundingRect() can return a rectangle taller than the one it was given, so the two-line
    // limit is applied again; a shorter text keeps its own height.
    return std::min(r.height(), fm.lineSpacing() * 2);
}

void fillRounded(QPainter* p, const QRectF& r, double radius, const QColor& color) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p->fillPath(path, color);
}

} // namespace

PromptListRowDelegate::PromptListRowDelegate(PromptListModel* model, PromptSearchIndex* index,
                                             QObject* parent)
    : QStyledItemDelegate(parent), m_model(model), m_index(index) {}

QRect PromptListRowDelegate::copyButtonRect(const QRect& row) {
    // QRect::right() is the last pixel inside, left + width - 1. For a row at x 0 and 380 wide it
    // is 379, so the button covers x 345 to 364.
    return QRect(row.right() - hPad - 20, row.top() + (row.height() - 20) / 2, 20, 20);
}

int PromptListRowDelegate::verticalPadding(ListDensity density) {
    switch (density) {
    case ListDensity::compact:
        return 3;
    case ListDensity::regular:
        break;
    case ListDensity::comfortable:
        return 14;
    }
    return 8;
}

QSize PromptListRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The list stretches every row to the viewport's width; a wider hint would widen the list's
    // content past its column, adding a horizontal scroll bar and cutting off each row's right end.
    const int height = contentHeight(option, index);
    // An index without a prompt gives an invalid size. A row with just a title in regular density
    // is 18 + 2 * 8 = 34 tall.
    return height < 0 ? QSize() : QSize(minimumRowWidth, height + 2 * verticalPadding(m_density));
}

int PromptListRowDelegate::contentHeight(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The caches hold the content's height, without the padding.
    if (const int known = m_model->rowHeight(index.row()); known >= 0)
        return known;
    const core::CachedPromptPtr p = m_model->promptAt(index);
    if (!p)
        return -1;
    PromptSearchIndex::Entry& entry = m_index->entry(*p);
    // The model's own number is asked first, then the index entry, and only then is text laid out.
    // Title, metadata and tags without a description come to 18 + 7 + 15 + 7 + 16 = 63.
    if (entry.rowHeight < 0) {
        // Heights follow the column's ideal width, not its current one, so a list of tens of
        // thousands of rows is measured once per prompt change rather than on every resize or
        // scroll-bar change; a description that needs more room at a narrower width is elided.
        int h = titleHeight;
        if (hasDescription(*p))
            h += 3 + 1 +
                 descriptionHeight(option.font, nominalWidth - 2 * hPad - indent, *p->promptDescription());
        if (hasMetadata(*p))
            h += 3 + 4 + metaHeight;
        if (!entry.tags.isEmpty())
            h += 3 + 4 + tagHeight;
        entry.rowHeight = h;
    }
    // Kept in the model too, so the next question about this row reads one number without looking
    // up prompt or entry.
    m_model->rememberRowHeight(index.row(), entry.rowHeight);
    return entry.rowHeight;
}

void PromptListRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const core::CachedPromptPtr p = m_model->promptAt(index);
    if (!p)
        return;
    const QWidget* w = option.widget;
    const QRect row = option.rect;
    const bool hovering = option.state & QStyle::State_MouseOver;
    // Comes after the early return for a missing prompt, so every save() meets its restore() at
    // the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    if (option.state & QStyle::State_Selected)
        painter->fillRect(row, Tokens::selectionFill().resolve(w));
    else if (hovering)
        painter->fillRect(row, Tokens::hoverFill().resolve(w));
    painter->fillRect(QRect(row.left(), row.bottom(), row.width(), 1), Tokens::hairlineSubtle().resolve(w));

    const QColor primary = option.palette.color(QPalette::Text);
    const QColor secondary = withAlpha(primary, 0.6);
    const QColor tertiary = theme::SystemColors::tertiaryLabel(option.palette);
    const int left = row.left() + hPad;
    // The button's 20 pixels and a gap of 4 are kept free even while no icon shows, so text does
    // not shift when the mouse enters.
    const int right = row.right() - hPad - (m_showsCopy ? 24 : 0);
    int y = row.top() + verticalPadding(m_density);

    // Title line.
    const core::OutputType type = p->outputType();
    const QColor accent = theme::CadrelCoreOutputTypeMacBridge::accentColor(type);
    const QRect tile(left, y + 1, 16, 16);
    fillRounded(painter, tile, 4, withAlpha(accent, 0.18));
    painter->setPen(accent);
    painter->setFont(font(option.font, 9, QFont::Medium));
    painter->drawText(tile, Qt::AlignCenter, theme::SymbolImage::glyph(core::OutputTypes::sfSymbol(type)));

    QString marks;
    if (p->pinned())
        marks += theme::SymbolImage::glyph("pin.fill");
    if (p->favorite())
        marks += theme::SymbolImage::glyph("star.fill");
    if (p->shareToken())
        marks += theme::SymbolImage::glyph("link");
    const QFont markFont = font(option.font, 11);
    const int marksWidth = marks.isEmpty() ? 0 : QFontMetrics(markFont).horizontalAdvance(marks) + 8;

    const QFont titleFont = font(option.font, 13, QFont::DemiBold);
    const QFont badgeFont = font(option.font, 9, QFont::Bold);
    // One 8 is the gap before the badge, the other its inner padding; the badge below is therefore
    // drawn badgeWidth - 8 wide.
    const int badgeWidth = p->isDraft() ? QFontMetrics(badgeFont).horizontalAdvance("DRAFT") + 8 + 8 : 0;
    const int titleLeft = tile.right() + 1 + 8;
    // Marks and badge get their room first and the title what remains; the lower bound keeps a
    // very narrow row from giving a negative width.
    const int titleMax = std::max(0, right - titleLeft - marksWidth - badgeWidth);
    const QFontMetrics titleMetrics(titleFont);
    const QString title = titleMetrics.elidedText(
        theme::LongLineBreaks::onOneLine(LibraryTexts::rowTitle(p->title())), Qt::ElideRight, titleMax);
    painter->setFont(titleFont);
    painter->setPen(primary);
    // As wide as the elided title, not as titleMax, so the badge follows right after the text.
    const QRect titleRect(titleLeft, y, titleMetrics.horizontalAdvance(title), titleHeight);
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, title);
    if (p->isDraft()) {
        const QRect badge(titleRect.right() + 1 + 8, y + 3, badgeWidth - 8, 12);
        fillRounded(painter, badge, 3, theme::AppColors::amberBackground().resolve(w));
        painter->setFont(badgeFont);
        painter->setPen(theme::AppColors::amberText().resolve(w));
        painter->drawText(badge, Qt::AlignCenter, QStringLiteral("DRAFT"));
    }
    if (!marks.isEmpty()) {
        painter->setFont(markFont);
        painter->setPen(Tokens::orangeText().resolve(w));
        painter->drawText(QRect(right - marksWidth, y, marksWidth, titleHeight),
                          Qt::AlignRight | Qt::AlignVCenter, marks);
    }
    y += titleHeight;

    const int bodyLeft = left + indent;
    const int bodyWidth = std::max(0, right - bodyLeft);
    if (hasDescription(*p)) {
        y += 3 + 1;
        const QFont descFont = font(option.font, 12);
        // Measured at the nominal width, as in contentHeight(), though the text is drawn in
        // bodyWidth: another height here would push the lines below out of the room reserved for
        // them.
        const int h =
            descriptionHeight(option.font, nominalWidth - 2 * hPad - indent, *p->promptDescription());
        painter->setFont(descFont);
        painter->setPen(secondary);
        const QFontMetrics fm(descFont);
        // Elides to about two lines; the 20 pixels leave slack for line ends that word wrap leaves
        // empty. A row at x 0, 380 wide and with the copy button has bodyWidth 341 - 38 = 303, so
        // the limit is 586.
        const QString text = fm.elidedText(theme::LongLineBreaks::shownStart(*p->promptDescription()),
                                           Qt::ElideRight, bodyWidth * 2 - 20);
        painter->drawText(QRect(bodyLeft, y, bodyWidth, h), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                          text);
        y += h;
    }

    if (hasMetadata(*p)) {
        y += 3 + 4;
        const QFont metaFont = font(option.font, 11);
        const QFontMetrics fm(metaFont);
        painter->setFont(metaFont);
        int x = bodyLeft;
        if (hasModel(*p)) {
            const QString text = theme::SymbolImage::glyph("bolt.fill") + ' ' + *p->model();
            painter->setPen(tertiary);
            painter->drawText(QRect(x, y, bodyWidth / 2, metaHeight), Qt::AlignLeft | Qt::AlignVCenter,
                              fm.elidedText(text, Qt::ElideRight, bodyWidth / 2));
            // Advances by the width really drawn: a long model name is cut at half the body, so
            // the variable count still gets a place after it.
            x += std::min(fm.horizontalAdvance(text), bodyWidth / 2) + 8;
        }
        if (p->hasVariables()) {
            const QString text = QStringLiteral("{} %1").arg(m_index->variableCount(*p));
            painter->setPen(Tokens::indigoText().resolve(w));
            painter->drawText(QRect(x, y, fm.horizontalAdvance(text) + 2, metaHeight),
                              Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        if (p->copyCount() >= 1) {
            painter->setPen(tertiary);
            // Uses the whole body rather than x, so the count lines up at the right edge whatever
            // stands before it.
            painter->drawText(QRect(bodyLeft, y, bodyWidth, metaHeight), Qt::AlignRight | Qt::AlignVCenter,
                              LibraryTexts::useCount(p->copyCount()));
        }
        y += metaHeight;
    }

    const QStringList& tags = m_index->entry(*p).tags;
    if (!tags.isEmpty()) {
        y += 3 + 4;
        const QFont tagFont = font(option.font, 10, QFont::Medium);
        painter->setFont(tagFont);
        const QFontMetricsF fm(tagFont, painter->device());
        for (const TagPillLayout::Pill& pill :
             TagPillLayout::layout(fm, tags, bodyLeft, right, y, tagHeight)) {
            fillRounded(painter, pill.rect, 3, Tokens::blueTint());
            painter->setPen(Tokens::blueText().resolve(w));
            painter->drawText(pill.rect, Qt::AlignCenter, pill.text);
        }
    }

    if (m_showsCopy) {
        const QRect button = copyButtonRect(row);
        // Icons, not text: the copy symbol has no glyph in the installed fonts.
        const bool copied = index.data(PromptListModel::JustCopiedRole).toBool();
        // The check mark shows without the mouse over the row, the copy symbol only with it.
        if (copied || hovering) {
            const QPixmap image = theme::SymbolImage::tinted(
                theme::SymbolImage::icon(copied ? "checkmark.circle.fill" : "doc.on.doc"), 16,
                copied ? Tokens::greenText().resolve(w) : secondary, painter->device()->devicePixelRatioF());
            const QSizeF size = QSizeF(image.size()) / image.devicePixelRatio();
            painter->drawPixmap(QPointF(button.center().x() - size.width() / 2 + 0.5,
                                        button.center().y() - size.height() / 2 + 0.5),
                                image);
        }
    }
    painter->restore();
}

bool PromptListRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                        const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (m_showsCopy && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            copyButtonRect(option.rect).contains(mouse->position().toPoint())) {
            // The release is consumed even if the prompt is gone, so a click on the button does
            // not go on to the base class. The signal carries the id, which stays right when rows
            // move.
            if (const core::CachedPromptPtr p = m_model->promptAt(index))
                emit copyRequested(p->id());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool PromptListRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                      const QStyleOptionViewItem& option, const QModelIndex& index) {
    // While the check mark shows, the hint is held back and the event goes to the base class.
    if (m_showsCopy && event->type() == QEvent::ToolTip &&
        copyButtonRect(option.rect).contains(event->pos()) &&
        !index.data(PromptListModel::JustCopiedRole).toBool()) {
        QToolTip::showText(event->globalPos(), QStringLiteral("Copy prompt body"), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace cadrel::app
