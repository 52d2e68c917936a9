/*
 * Paints and measures a single palette row from the model's data: the decoration icon, the display
 * text as title and the optional text under subtitleRole. The two font helpers are shared by
 * painting and measuring, so both see the same line heights. sizeHint() reserves the title, a 2
 * pixel gap, the caption and 12 pixels of padding; paint() spends exactly those amounts, so a
 * change to one needs the same change in the other.
 */
#include "app/shell/CommandPaletteRowDelegate.h"

#include "theme/AppColors.h"
#include "theme/LongLineBreaks.h"
#include "theme/SymbolImage.h"

#include <QPainter>

namespace cadrel::app {

namespace {

QFont titleFont(const QFont& base) {
    QFont font = base;
    font.setWeight(QFont::DemiBold);
    return font;
}

// Scales the point size, so the base font has to be sized in points: 10 pt gives 8.5 pt.
QFont captionFont(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.85);
    return font;
}

} // namespace

void CommandPaletteRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    // The pen and font set below must not carry over into whatever is painted next with this
    // painter; restore() at the end undoes them.
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    const QColor accent = theme::AppColors::accent().resolve(option.palette);
    if (selected) {
        QColor fill = accent;
        fill.setAlphaF(0.18);
        painter->fillRect(option.rect, fill);
    }
    // The 6 pixels at top and bottom are the 12 that sizeHint() adds to the text height.
    const QRect content = option.rect.adjusted(12, 6, -12, -6);
    const QColor secondary = option.palette.color(QPalette::PlaceholderText);

    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    const QRect iconBox(content.left(), content.top(), 22, content.height());
    if (!icon.isNull()) {
        // Rendered for the device's pixel ratio and then drawn into a 16 by 16 logical rectangle,
        // so the glyph stays sharp on a scaled screen.
        const QPixmap glyph = theme::SymbolImage::tinted(icon, 16, selected ? accent : secondary,
                                                         painter->device()->devicePixelRatioF());
        painter->drawPixmap(QRect(QPoint(iconBox.center().x() - 8, iconBox.center().y() - 8), QSize(16, 16)),
                            glyph);
    }

    const int textLeft = iconBox.right() + 10;
    // Only the selected row gives up 20 pixels at the right, so its title and subtitle elide
    // earlier and never run under the Return glyph.
    const int returnWidth = selected ? 20 : 0;
    QRect textArea(textLeft, content.top(), content.right() - textLeft - returnWidth, content.height());
    const QString subtitle = index.data(subtitleRole).toString();
    const QFont title = titleFont(option.font);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->setFont(title);
    const QFontMetrics titleMetrics(title);
    const int titleHeight = titleMetrics.height();
    const int totalHeight =
        subtitle.isEmpty() ? titleHeight : titleHeight + 2 + QFontMetrics(captionFont(option.font)).height();
    // Centres the text block as a whole: a 44 pixel area with a 30 pixel block starts 7 pixels
    // down. Without a subtitle the title alone is centred.
    const int top = textArea.top() + (textArea.height() - totalHeight) / 2;
    // Eliding lays out the text it is given: only the start of a title or description of megabytes,
    // all a row can show, so a paint stays quick.
    painter->drawText(
        QRect(textArea.left(), top, textArea.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
        titleMetrics.elidedText(theme::LongLineBreaks::onOneLine(index.data(Qt::DisplayRole).toString()),
                                Qt::ElideRight, textArea.width()));
    if (!subtitle.isEmpty()) {
        const QFont caption = captionFont(option.font);
        const QFontMetrics captionMetrics(caption);
        painter->setFont(caption);
        painter->setPen(secondary);
        painter->drawText(
            QRect(textArea.left(), top + titleHeight + 2, textArea.width(), captionMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            captionMetrics.elidedText(theme::LongLineBreaks::onOneLine(subtitle), Qt::ElideRight,
                                      textArea.width()));
    }
    if (selected) {
        painter->setFont(captionFont(option.font));
        painter->setPen(secondary);
        painter->drawText(QRect(content.right() - returnWidth, content.top(), returnWidth, content.height()),
                          Qt::AlignRight | Qt::AlignVCenter, QString(QChar(0x21A9)));
    }
    painter->restore();
}

QSize CommandPaletteRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    int height = QFontMetrics(titleFont(option.font)).height();
    if (!index.data(subtitleRole).toString().isEmpty())
        height += 2 + QFontMetrics(captionFont(option.font)).height();
    // Width 0 states no wish of its own, as long text is elided to the row's width. With a 17
    // pixel title and a 14 pixel caption the height is 17 + 2 + 14 + 12 = 45.
    return {0, height + 12};
}

} // namespace cadrel::app
