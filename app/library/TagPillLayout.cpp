/*
 * Lays pills out from left to right until the count limit or the space runs out.
 */
#include "app/library/TagPillLayout.h"

#include <cmath>

namespace cadrel::app {

QList<TagPillLayout::Pill> TagPillLayout::layout(const QFontMetricsF& metrics, const QStringList& tags,
                                                 qreal left, qreal right, qreal top, qreal height) {
    QList<Pill> pills;
    qreal x = left;
    for (qsizetype i = 0; i < std::min<qsizetype>(maxPills, tags.size()); ++i) {
        const QString text = '#' + tags.at(i);
        const qreal natural = std::ceil(metrics.horizontalAdvance(text)) + 2 * padding;
        // With 100 of room and natural widths 60 and 50, the second pill starts at 64 and gets 36,
        // leaving 26 for its elided text. Past the right edge this turns negative, and the next
        // check stops there.
        const qreal width = std::min(natural, right - x);
        if (width <= 2 * padding + metrics.horizontalAdvance(QStringLiteral("…")))
            break;
        const QString shown =
            width >= natural ? text : metrics.elidedText(text, Qt::ElideRight, width - 2 * padding);
        pills.append({QRectF(x, top, width, height), shown});
        x += width + gap;
    }
    return pills;
}

} // namespace cadrel::app
