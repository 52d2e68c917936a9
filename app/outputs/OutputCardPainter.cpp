#include "app/outputs/OutputCardPainter.h"

#include "theme/MacDesignTokens.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QWidget>

#include <cmath>

namespace cadrel::app::OutputCardPainter {

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(alpha);
    return color;
}

QColor gray(qreal alpha) {
    return withAlpha(QColor(142, 142, 147), alpha);
}

namespace {

// Cards up to this many pixels are painted once into an image and copied from it after that: many
// cards of one size and colour repeat in a grid, and an antialiased shape that tall costs far more
// to fill than its copy.
constexpr qint64 kMostCachedPixels = 512 * 512;

// Paints what lies in `box` through an image kept in the pixmap cache under `key`: `paint` draws
// the shape with its origin at the point it is given (`origin`, or where that falls in the image).
// Shapes too large to keep, or a painter that does not map them onto whole pixels (the copy would
// not match), are painted directly.
template <typename Paint>
void throughCache(QPainter& painter, const QString& key, const QRect& box, const QPointF& origin,
                  Paint paint) {
    const QTransform& transform = painter.transform();
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    const bool wholePixels = transform.type() <= QTransform::TxTranslate &&
                             transform.dx() == std::round(transform.dx()) &&
                             transform.dy() == std::round(transform.dy()) && ratio == std::round(ratio);
    if (!wholePixels || qint64(box.width()) * box.height() > kMostCachedPixels || box.isEmpty()) {
        paint(painter, origin);
        return;
    }
    const QString fullKey = key + QStringLiteral(":%1x%2@%3").arg(box.width()).arg(box.height()).arg(ratio);
    QPixmap pixmap;
    if (!QPixmapCache::find(fullKey, &pixmap)) {
        QImage image(box.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter into(&image);
        paint(into, origin - QPointF(box.topLeft()));
        into.end();
        pixmap = QPixmap::fromImage(std::move(image));
        QPixmapCache::insert(fullKey, pixmap);
    }
    painter.drawPixmap(box.topLeft(), pixmap);
}

QString rgba(const QColor& color) {
    return QString::number(color.rgba64(), 16);
}

} // namespace

void paintCard(QPainter& painter, const QWidget* widget, const QRectF& rect, qreal radius,
               const QColor& fill) {
    const QColor line = theme::MacDesignTokens::hairline().resolve(widget);
    const QColor surface = fill.isValid() ? fill : theme::MacDesignTokens::surface().resolve(widget);
    const auto draw = [&](QPainter& into, const QPointF& at) {
        into.save();
        into.setRenderHint(QPainter::Antialiasing);
        const QRectF inner = QRectF(at, rect.size()).adjusted(0.25, 0.25, -0.25, -0.25);
        into.setPen(QPen(line, 0.5));
        into.setBrush(surface);
        into.drawRoundedRect(inner, radius, radius);
        into.restore();
    };
    if (rect != QRectF(rect.toRect())) {
        draw(painter, rect.topLeft());
        return;
    }
    throughCache(painter, QStringLiteral("cadrel-card:%1:%2:%3").arg(radius).arg(rgba(line), rgba(surface)),
                 rect.toRect(), rect.topLeft(), draw);
}

void paintChildShadows(QPainter& painter, const QWidget* host, qreal radius) {
    for (const QObject* object : host->children()) {
        const auto* card = qobject_cast<const QWidget*>(object);
        if (!card || !card->isVisible() || !card->property("shadowOpacity").isValid())
            continue;
        const qreal opacity = card->property("shadowOpacity").toReal();
        const int blur = std::max(1, card->property("shadowBlur").toInt());
        const QRect geometry = card->geometry();
        const auto draw = [&](QPainter& into, const QPointF& at) {
            into.save();
            into.setRenderHint(QPainter::Antialiasing);
            into.setPen(Qt::NoPen);
            // Widening rings of a share of the opacity each stand in for a blurred edge.
            const QRectF base = QRectF(at, geometry.size()).translated(0, 0.5);
            for (int i = blur; i >= 1; --i) {
                into.setBrush(withAlpha(Qt::black, opacity / blur));
                into.drawRoundedRect(base.adjusted(-i, -i, i, i), radius + i, radius + i);
            }
            into.restore();
        };
        // The rings reach `blur` around the card and half a point further down.
        const QRect box = geometry.adjusted(-blur, -blur, blur, blur + 1);
        throughCache(painter, QStringLiteral("cadrel-shadow:%1:%2:%3").arg(radius).arg(opacity).arg(blur),
                     box, geometry.topLeft(), draw);
    }
}

} // namespace cadrel::app::OutputCardPainter
