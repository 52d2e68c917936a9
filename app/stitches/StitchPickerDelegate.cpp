/*
 * Paints one row of the prompt list straight from the model's roles. sizeHint() reserves the row
 * plus its gap, and paint() works from back to front: the tint and focus ring, then the badge
 * circle with its text, then title and subtitle. Nothing is kept between calls, so a repaint shows
 * whatever the model answers at that moment. The badge role picks the colours, while the included
 * role dims the whole row.
 */
#include "app/stitches/StitchPickerDelegate.h"

#include "app/stitches/StitchPickerModel.h"
#include "theme/Appearance.h"
#include "theme/LongLineBreaks.h"
#include "theme/MacDesignTokens.h"
#include "theme/SystemColors.h"

#include <QPainter>
#include <QPainterPath>

namespace cadrel::app {

namespace {

QColor grey(const QPalette& palette, qreal opacity) {
    QColor c =
        theme::appearanceOf(palette) == theme::Appearance::dark ? QColor(Qt::white) : QColor(Qt::black);
    c.setAlphaF(float(opacity));
    return c;
}

QFont sized(QFont font, int pixelSize, QFont::Weight weight) {
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// Rows are one line each: a title with a line break shows it as a space. Eliding lays out the
// text it is given: only the start of a title of megabytes, all a row can show, so a paint stays
// quick.
QString oneLine(const QString& text) {
    return theme::LongLineBreaks::shownStart(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

} // namespace

// Each row gets 46 + 2 = 48 pixels whatever its index, which the picker's list relies on by
// setting uniform item sizes.
QSize StitchPickerDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), rowHeight + rowGap};
}

void StitchPickerDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    using Badge = StitchPickerSelection::Badge;
    const QPalette& palette = option.palette;
    const auto badge = Badge(index.data(StitchPickerModel::badgeRole).toInt());
    const bool included = index.data(StitchPickerModel::includedRole).toBool();
    // The gap is split above and below: a 48-pixel cell leaves a 46-pixel row, inset 8 pixels left
    // and right.
    const QRect row = option.rect.adjusted(8, rowGap / 2, -8, -rowGap / 2);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Set before any drawing, so tint, badge and texts fade alike; restore() at the end undoes it
    // for the next row.
    if (included)
        painter->setOpacity(0.5);
    if (badge == Badge::numbered) {
        QColor tint = theme::MacDesignTokens::blue();
        tint.setAlphaF(0.1f);
        QPainterPath path;
        path.addRoundedRect(QRectF(row), 8, 8);
        painter->fillPath(path, tint);
    }
    if (option.state & QStyle::State_HasFocus) {
        QColor ring = theme::MacDesignTokens::blue();
        ring.setAlphaF(0.6f);
        painter->setPen(QPen(ring, 1.5));
        // The inset is half the 1.5 pen width, so the stroke stays inside the row. The badge's
        // brush is not set yet, so the ring stays hollow.
        painter->drawRoundedRect(QRectF(row).adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
    }

    const QRect circle(row.left() + 12, row.center().y() - 13, 26, 26);
    painter->setPen(Qt::NoPen);
    painter->setBrush(badge == Badge::numbered   ? theme::MacDesignTokens::blueFill()
                      : badge == Badge::included ? grey(palette, 0.18)
                                                 : grey(palette, 0.08));
    painter->drawEllipse(circle);
    const QString badgeText = index.data(StitchPickerModel::badgeTextRole).toString();
    if (!badgeText.isEmpty()) {
        painter->setPen(badge == Badge::numbered ? QColor(Qt::white)
                                                 : theme::SystemColors::secondaryLabel(palette));
        painter->setFont(sized(option.font, badge == Badge::numbered ? 11 : 10, QFont::DemiBold));
        painter->drawText(circle, Qt::AlignCenter, badgeText);
    }

    // right() is the last pixel inside the circle, hence the + 1. With a cell starting at x 0 the
    // row starts at 8, the circle covers 20 to 45 and the text starts at 58.
    const int textLeft = circle.right() + 1 + 12;
    const int textWidth = row.right() - 12 - textLeft;
    const QFont titleFont = sized(option.font, 13, QFont::Medium);
    const QFont subtitleFont = sized(option.font, 11, QFont::Normal);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics subtitleMetrics(subtitleFont);
    // Both lines and their 2-pixel gap are centred as one block: heights of 16 and 14 make 32, so
    // the title starts 16 pixels above the row's centre and the subtitle 18 below the title's top.
    const int textHeight = titleMetrics.height() + 2 + subtitleMetrics.height();
    int y = row.center().y() - textHeight / 2;
    painter->setFont(titleFont);
    painter->setPen(theme::SystemColors::label(palette));
    painter->drawText(
        QRect(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        titleMetrics.elidedText(oneLine(index.data(Qt::DisplayRole).toString()), Qt::ElideRight, textWidth));
    y += titleMetrics.height() + 2;
    painter->setFont(subtitleFont);
    painter->setPen(theme::SystemColors::tertiaryLabel(palette));
    painter->drawText(QRect(textLeft, y, textWidth, subtitleMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      subtitleMetrics.elidedText(theme::LongLineBreaks::shownStart(
                                                     index.data(StitchPickerModel::subtitleRole).toString()),
                                                 Qt::ElideRight, textWidth));
    painter->restore();
}

} // namespace cadrel::app
