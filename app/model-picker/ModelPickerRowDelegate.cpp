/*
 * Lays out and paints the two kinds of row from sizes measured once in the constructor. sizeHint()
 * and the paint methods share these sizes, so a change of font or padding has to go through the
 * constructor to keep a row's height and its contents in step. paint() sends a row to
 * paintHeader() or paintModel() by its header role; the pinned header is painted through
 * paintHeader() directly, without an index.
 */
#include "app/model-picker/ModelPickerRowDelegate.h"

#include "app/model-picker/ModelPickerRows.h"
#include "theme/MacDesignTokens.h"
#include "theme/SymbolImage.h"
#include "theme/TextStyles.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace cadrel::app {
namespace {

namespace Tokens = theme::MacDesignTokens;
using theme::TextStyles::systemFont;

const int padX = 12;
const int padY = 7;
const int headerPadY = 5;
const int lineSpacing = 6;
const int textSpacing = 2;
const int checkSize = 11;
const int checkGap = 8;
const int badgePadX = 4;
const int badgePadY = 1;
const QString badgeText = QStringLiteral("IMAGE");

QFont tracked(QFont font, qreal spacing) {
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

} // namespace

ModelPickerRowDelegate::ModelPickerRowDelegate(QObject* parent)
    : QStyledItemDelegate(parent), m_headerFont(tracked(systemFont(9, QFont::Bold), 0.6)),
      m_labelFont(systemFont(12, QFont::DemiBold)), m_badgeFont(tracked(systemFont(9, QFont::Bold), 0.5)),
      m_slugFont(systemFont(10, QFont::Normal, true)) {
    const QFontMetrics badge(m_badgeFont);
    m_headerHeight = headerPadY + QFontMetrics(m_headerFont).height() + headerPadY;
    m_badgeHeight = badge.height() + 2 * badgePadY;
    m_badgeWidth = badge.horizontalAdvance(badgeText) + 2 * badgePadX;
    // The badge can be taller than the label, so the line takes the larger of the two. With a
    // label of 15, a badge of 13 and a slug of 12, the row is 7 + 15 + 2 + 12 + 7 = 43 high.
    m_lineHeight = std::max(QFontMetrics(m_labelFont).height(), m_badgeHeight);
    m_slugHeight = QFontMetrics(m_slugFont).height();
    m_rowHeight = padY + m_lineHeight + textSpacing + m_slugHeight + padY;
}

QSize ModelPickerRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool header = index.data(ModelPickerRows::headerRole).toBool();
    return {option.rect.width(), header ? m_headerHeight : m_rowHeight};
}

// The base class's painting is not used, so no selection or hover look comes from the style; a
// selected row is known by its role, not by option.state.
void ModelPickerRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    if (index.data(ModelPickerRows::headerRole).toBool())
        paintHeader(painter, option.rect, option.palette, index.data(Qt::DisplayRole).toString());
    else
        paintModel(painter, option, index);
}

void ModelPickerRowDelegate::paintHeader(QPainter* painter, const QRect& rect, const QPalette& palette,
                                         const QString& text) const {
    painter->save();
    // This fill hides the rows that lie beneath the header when it is pinned.
    painter->fillRect(rect, palette.color(QPalette::Window));
    painter->setFont(m_headerFont);
    painter->setPen(palette.color(QPalette::PlaceholderText));
    const QRect textRect = rect.adjusted(padX, headerPadY, -padX, -headerPadY);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(m_headerFont).elidedText(text, Qt::ElideRight, textRect.width()));
    painter->restore();
}

void ModelPickerRowDelegate::paintModel(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    const QRect& rect = option.rect;
    const QPalette& palette = option.palette;
    const bool selected = index.data(ModelPickerRows::selectedRole).toBool();
    const bool image = index.data(ModelPickerRows::imageRole).toBool();
    // The painter is shared with the rows that follow, so font, pen and antialiasing are put back
    // at the end.
    painter->save();
    if (selected) {
        QColor tint = Tokens::blue();
        tint.setAlphaF(0.08f);
        painter->fillRect(rect, tint);
    }

    const int left = rect.left() + padX;
    // QRect::right() is one less than left plus width, hence the 1. In a row 360 wide from 0,
    // right is 348, and 329 once the checkmark has taken its 11 and 8.
    int right = rect.right() + 1 - padX;
    const int top = rect.top() + padY;
    if (selected) {
        const qreal ratio = painter->device()->devicePixelRatioF();
        const QPixmap check = theme::SymbolImage::tinted(
            theme::SymbolImage::icon(QStringLiteral("checkmark")), checkSize, Tokens::blue(), ratio);
        if (!check.isNull())
            painter->drawPixmap(right - checkSize, top, checkSize, checkSize, check);
        // The room is given up even when the symbol is missing, and the slug below keeps clear of
        // it too.
        right -= checkSize + checkGap;
    }

    // The label takes the line, leaving room for the badge.
    const int width = std::max(0, right - left);
    const int labelRoom = image ? std::max(0, width - lineSpacing - m_badgeWidth) : width;
    const QFontMetrics labelMetrics(m_labelFont);
    const QString label =
        labelMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, labelRoom);
    painter->setFont(m_labelFont);
    painter->setPen(palette.color(QPalette::WindowText));
    painter->drawText(QRect(left, top, labelRoom, m_lineHeight), Qt::AlignLeft | Qt::AlignVCenter, label);
    if (image) {
        // The badge follows the label as drawn, not the right edge. With 317 available and a badge
        // of 40, the label gets 271 at most, so the badge ends at 329 or before.
        const int x = left + labelMetrics.horizontalAdvance(label) + lineSpacing;
        const QRectF badge(x, top + (m_lineHeight - m_badgeHeight) / 2.0, m_badgeWidth, m_badgeHeight);
        QColor fill = Tokens::pink();
        fill.setAlphaF(0.1f);
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        // A radius of half the height makes the ends semicircles.
        capsule.addRoundedRect(badge, badge.height() / 2, badge.height() / 2);
        painter->fillPath(capsule, fill);
        painter->setFont(m_badgeFont);
        painter->setPen(Tokens::pinkText().resolve(palette));
        painter->drawText(badge, Qt::AlignCenter, badgeText);
    }

    const int slugTop = top + m_lineHeight + textSpacing;
    painter->setFont(m_slugFont);
    painter->setPen(palette.color(QPalette::PlaceholderText));
    const QString slug = index.data(ModelPickerRows::slugRole).toString();
    painter->drawText(QRect(left, slugTop, width, m_slugHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(m_slugFont).elidedText(slug, Qt::ElideRight, width));
    painter->restore();
}

} // namespace cadrel::app
