#pragma once

#include <QFontMetricsF>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace cadrel::app {

// Where a row's tag pills go. Pills take the fractional width of their text (rounded up, so
// hinting never makes a text that fits look too long); only a pill the row has no room for is
// elided, and one with no room for a letter is left out with those after it.
class TagPillLayout {
public:
    static constexpr int maxPills = 3;
    static constexpr qreal padding = 5;
    static constexpr qreal gap = 4;

    struct Pill {
        QRectF rect;
        QString text;
    };

    // `metrics` should be those of the device painted on.
    static QList<Pill> layout(const QFontMetricsF& metrics, const QStringList& tags, qreal left, qreal right,
                              qreal top, qreal height);
};

} // namespace cadrel::app
