/*
 * Paints a form-wide button by hand: a rounded ground, a small box holding an emoji or a folder
 * symbol, an elided caption and a chevron. The stored emoji changes in setEmoji alone, which also
 * derives the caption and accessible name, so painting and the size hint read matching state. The
 * spacing constants feed the size hints, the two rect methods and the painting together, which
 * keeps the measured and the drawn layout in step.
 */
#include "app/sidebar/CollectionIconButton.h"

#include "theme/EmojiFont.h"
#include "theme/MacDesignTokens.h"
#include "theme/SymbolImage.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace cadrel::app {

namespace Tokens = theme::MacDesignTokens;
using theme::TextStyles::systemFont;

namespace {
constexpr int paddingX = 8;
constexpr int paddingY = 4;
constexpr int boxSize = 28;
constexpr int spacing = 8;
constexpr int folderSize = 14;
constexpr int chevronSize = 10;
// The platform's standard grey, faint behind the box.
QColor boxFill() {
    return QColor(142, 142, 147, qRound(255 * 0.06));
}
} // namespace

CollectionIconButton::CollectionIconButton(QWidget* parent) : QPushButton(parent) {
    setFont(systemFont(12));
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint when the pointer enters or leaves; paintEvent picks the hover fill from
    // underMouse().
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Goes through the setter so that the caption and accessible name are set from the start.
    setEmoji(std::nullopt);
}

void CollectionIconButton::setEmoji(const std::optional<QString>& emoji) {
    // An empty string is stored as absent, so the box falls back to the folder instead of staying
    // blank.
    m_emoji = emoji && !emoji->isEmpty() ? emoji : std::nullopt;
    setText(m_emoji ? QStringLiteral("Click to change") : QStringLiteral("Pick an emoji…"));
    setAccessibleName(m_emoji ? QStringLiteral("Icon %1").arg(*m_emoji) : QStringLiteral("Icon"));
    update();
}

QRect CollectionIconButton::iconBox() const {
    return {paddingX, (height() - boxSize) / 2, boxSize, boxSize};
}

QRect CollectionIconButton::chevronRect() const {
    return {width() - paddingX - chevronSize, (height() - chevronSize) / 2, chevronSize, chevronSize};
}

QSize CollectionIconButton::sizeHint() const {
    const int textWidth = fontMetrics().horizontalAdvance(text());
    return {paddingX + boxSize + spacing + textWidth + spacing + chevronSize + paddingX,
            boxSize + 2 * paddingY};
}

QSize CollectionIconButton::minimumSizeHint() const {
    // Leaves out the caption and one gap: 8 + 28 + 8 + 10 + 8 = 62. The caption is what gives way
    // in a narrow form.
    return {paddingX + boxSize + spacing + chevronSize + paddingX, boxSize + 2 * paddingY};
}

void CollectionIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal dpr = devicePixelRatioF();

    QPainterPath ground;
    // The half-point inset centres a 1-wide outline on the edge pixels, so it is not cut off by
    // the widget's bounds.
    ground.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(ground, Tokens::surface().resolve(this));
    if (isDown())
        painter.fillPath(ground, Tokens::selectionFill().resolve(this));
    else if (underMouse())
        painter.fillPath(ground, Tokens::hoverFill().resolve(this));
    painter.setPen(
        QPen(hasFocus() ? Tokens::focusRing() : Tokens::hairline().resolve(this), hasFocus() ? 2 : 1));
    painter.drawPath(ground);

    const QRect box = iconBox();
    QPainterPath boxShape;
    boxShape.addRoundedRect(QRectF(box), 6, 6);
    painter.fillPath(boxShape, boxFill());
    if (m_emoji) {
        painter.setFont(theme::EmojiFont::forEmoji(18));
        painter.setPen(theme::SystemColors::label(palette()));
        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, *m_emoji);
    } else {
        const QPixmap folder = theme::SymbolImage::tinted(
            theme::SymbolImage::icon(QStringLiteral("folder.fill")), folderSize, Tokens::blue(), dpr);
        const QSizeF shown = folder.deviceIndependentSize();
        // QRect::center() rounds down: a 28-wide box at x = 8 reports 21, and adding 1 gives the
        // true middle, 22.
        painter.drawPixmap(
            QPointF(box.center().x() + 1 - shown.width() / 2, box.center().y() + 1 - shown.height() / 2),
            folder);
    }

    const QRect chevron = chevronRect();
    const int textLeft = box.right() + 1 + spacing;
    // At the minimum width of 62 the text would start at 44 and end at 36; the clamp turns that
    // negative width into 0.
    const QRect textRect(textLeft, 0, std::max(0, chevron.left() - spacing - textLeft), height());
    // The emoji branch may have left its own font on the painter, while the elision below measures
    // with the widget's font.
    painter.setFont(font());
    painter.setPen(theme::SystemColors::secondaryLabel(palette()));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));

    const QPixmap arrow =
        theme::SymbolImage::tinted(theme::SymbolImage::icon(QStringLiteral("chevron.down")), chevronSize,
                                   theme::SystemColors::tertiaryLabel(palette()), dpr);
    painter.drawPixmap(chevron.topLeft(), arrow);
}

} // namespace cadrel::app
