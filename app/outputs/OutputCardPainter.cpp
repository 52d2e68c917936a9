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

// The image kept in the pixmap cache under `key` (and the size and ratio) of what `paint` draws
// within a box of `size` whose top left corner is the origin: `paint` is given where the shape's
// origin falls in it.
template <typename Paint>
QPixmap keptImage(const QString& key, const QSize& size, qreal ratio, const QPointF& origin, Paint paint) {
    const QString fullKey = key + QStringLiteral(":%1x%2@%3").arg(size.width()).arg(size.height()).arg(ratio);
    QPixmap pixmap;
    if (!QPixmapCache::find(fullKey, &pixmap)) {
        QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter into(&image);
        paint(into, origin);
        into.end();
        pixmap = QPixmap::fromImage(std::move(image));
        QPixmapCache::insert(fullKey, pixmap);
    }
    return pixmap;
}

qreal ratioOf(const QPainter& painter) {
    return painter.device() ? painter.device()->devicePixelRatio() : 1.0;
}

// Paints what lies in `box` through an image kept in the pixmap cache under `key`: `paint` draws
// the shape with its origin at the point it is given (`origin`, or where that falls in the image).
// Shapes too large to keep, or a painter that does not map them onto whole pixels (the copy would
// not match), are painted directly.
template <typename Paint>
void throughCache(QPainter& painter, const QString& key, const QRect& box, const QPointF& origin,
                  Paint paint) {
    if (!mapsWholePixels(painter) || qint64(box.width()) * box.height() > kMostCachedPixels ||
        box.isEmpty()) {
        paintInBands(painter, box, [&] { paint(painter, origin); });
        return;
    }
    painter.drawPixmap(box.topLeft(),
                       keptImage(key, box.size(), ratioOf(painter), origin - QPointF(box.topLeft()), paint));
}

// A card too tall to keep whole: its ends are kept, and its middle as a band of rows that repeats
// (every row between its rounded ends is alike). Copied kBandRows rows at a time, it stays on this
// thread, as paintInBands() does. False when the card is not one to paint this way.
template <typename Paint>
bool throughKeptParts(QPainter& painter, const QString& key, const QRect& box, qreal radius, Paint paint) {
    const int ends = int(std::ceil(radius)) + 2;
    if (!mapsWholePixels(painter) || box.height() < 2 * ends + kBandRows || box.height() > kMostBandedRows ||
        qint64(box.width()) * (2 * ends + kBandRows) > kMostCachedPixels)
        return false;
    const qreal ratio = ratioOf(painter);
    const QSize endSize(box.width(), ends);
    painter.drawPixmap(box.topLeft(), keptImage(key + QStringLiteral(":top"), endSize, ratio, {0, 0}, paint));
    painter.drawPixmap(
        box.left(), box.bottom() + 1 - ends,
        keptImage(key + QStringLiteral(":bottom"), endSize, ratio, QPointF(0, ends - box.height()), paint));
    const QPixmap middle = keptImage(key + QStringLiteral(":middle"), QSize(box.width(), kBandRows), ratio,
                                     QPointF(0, -ends), paint);
    for (int y = ends; y < box.height() - ends; y += kBandRows) {
        const int rows = std::min(kBandRows, box.height() - ends - y);
        painter.drawPixmap(QRectF(box.left(), box.top() + y, box.width(), rows), middle,
                           QRectF(0, 0, middle.width(), rows * ratio));
    }
    return true;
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
        paintInBands(painter, rect.toAlignedRect(), [&] { draw(painter, rect.topLeft()); });
        return;
    }
    const QString key = QStringLiteral("cadrel-card:%1:%2:%3").arg(radius).arg(rgba(line), rgba(surface));
    if (qint64(rect.width()) * rect.height() > kMostCachedPixels &&
        throughKeptParts(painter, key, rect.toRect(), radius, draw))
        return;
    throughCache(painter, key, rect.toRect(), rect.topLeft(), draw);
}

bool mapsWholePixels(const QPainter& painter) {
    const QTransform& transform = painter.transform();
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    return transform.type() <= QTransform::TxTranslate && transform.dx() == std::round(transform.dx()) &&
           transform.dy() == std::round(transform.dy()) && ratio == std::round(ratio);
}

void paintInBands(QPainter& painter, const QRect& box, const std::function<void()>& paint) {
    if (box.height() <= kBandRows || box.height() > kMostBandedRows) {
        paint();
        return;
    }
    for (int top = box.top(); top <= box.bottom(); top += kBandRows) {
        painter.save();
        painter.setClipRect(QRect(box.left(), top, box.width(), kBandRows), Qt::IntersectClip);
        paint();
        painter.restore();
    }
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
