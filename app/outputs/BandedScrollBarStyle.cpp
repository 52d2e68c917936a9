#include "app/outputs/BandedScrollBarStyle.h"

#include "app/outputs/OutputCardPainter.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QPointer>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace cadrel::app {
namespace {

// The raster engine copies up to 95 rows (spans) on the painting thread.
constexpr int kMostRowsOnThisThread = 95;
// Bars up to this tall are kept (a few screens).
constexpr int kMostKeptRows = 4096;

// The name of the style that draws the application's scroll bars: the application's own, or the
// one it wraps (which draws scroll bars as it does).
QString drawingStyleName() {
    const QStyle* style = QApplication::style();
    if (const auto* proxy = qobject_cast<const QProxyStyle*>(style); proxy && proxy->baseStyle())
        style = proxy->baseStyle();
    return style->name();
}

// Everything the parts other than the handle are painted from.
QString keyOf(const QStyleOptionSlider& bar, qreal ratio) {
    return QStringLiteral("cadrel-scrollbar:%1x%2@%3:%4:%5:%6:%7:%8:%9")
        .arg(bar.rect.width())
        .arg(bar.rect.height())
        .arg(ratio)
        .arg(bar.palette.cacheKey())
        .arg(uint(bar.state))
        .arg(uint(bar.subControls))
        .arg(uint(bar.activeSubControls))
        .arg(int(bar.orientation) * 4 + int(bar.direction))
        .arg(int(bar.sliderPosition == bar.minimum) * 2 + int(bar.sliderPosition == bar.maximum));
}

} // namespace

void BandedScrollBarStyle::apply(QScrollBar* bar) {
    static QPointer<BandedScrollBarStyle> shared;
    if (!shared) {
        const QString name = drawingStyleName();
        QStyle* base = name.isEmpty() ? nullptr : QStyleFactory::create(name);
        if (!base)
            return;
        shared = new BandedScrollBarStyle(base);
        shared->setParent(qApp);
    }
    bar->setStyle(shared);
}

void BandedScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                              QPainter* painter, const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    const QRect box = option->rect;
    if (control != CC_ScrollBar || !bar || !(bar->subControls & SC_ScrollBarSlider) ||
        box.height() * ratio <= kMostRowsOnThisThread || box.height() > kMostKeptRows ||
        !OutputCardPainter::mapsWholePixels(*painter)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // In the order the style paints them: the arrows overlap the handle's ends.
    const QStyle::SubControls arrows =
        bar->subControls & (SC_ScrollBarSubLine | SC_ScrollBarAddLine | SC_ScrollBarFirst | SC_ScrollBarLast);
    QStyleOptionSlider rest = *bar;
    rest.subControls &= ~(SC_ScrollBarSlider | arrows);
    rest.rect = QRect(QPoint(0, 0), box.size());
    const QString key = keyOf(rest, ratio);
    QPixmap kept;
    if (!QPixmapCache::find(key, &kept)) {
        QImage image(box.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter into(&image);
        QProxyStyle::drawComplexControl(control, &rest, &into, widget);
        into.end();
        kept = QPixmap::fromImage(std::move(image));
        QPixmapCache::insert(key, kept);
    }
    const int rows = std::max(1, int(std::floor(kMostRowsOnThisThread / ratio)));
    for (int y = 0; y < box.height(); y += rows) {
        const int band = std::min(rows, box.height() - y);
        painter->drawPixmap(QRectF(box.left(), box.top() + y, box.width(), band), kept,
                            QRectF(0, y * ratio, kept.width(), band * ratio));
    }
    QStyleOptionSlider over = *bar;
    for (const QStyle::SubControls parts : {QStyle::SubControls(SC_ScrollBarSlider), arrows}) {
        over.subControls = parts;
        QProxyStyle::drawComplexControl(control, &over, painter, widget);
    }
}

} // namespace cadrel::app
