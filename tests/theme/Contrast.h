#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>

#include <algorithm>
#include <cmath>

// Relative luminance and contrast ratio as the accessibility guidelines define them.
namespace cadrel::test {

inline double luminance(const QColor& c) {
    const auto linear = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

inline QColor over(const QColor& top, const QColor& below) {
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + below.redF() * (1 - a)),
                            float(top.greenF() * a + below.greenF() * (1 - a)),
                            float(top.blueF() * a + below.blueF() * (1 - a)));
}

inline double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How many pixels of each colour `area` of a painted image holds.
inline QHash<QRgb, int> colourCounts(const QImage& image, const QRect& area) {
    QHash<QRgb, int> counts;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y)];
    return counts;
}

// The colour most of the counted pixels hold: the ground a text or a mark is painted on.
inline QRgb groundOf(const QHash<QRgb, int>& counts) {
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    }
    return ground;
}

// How well a text reads on the ground behind it within `area` of a painted image: the ground is
// the colour most of the area holds, the text the pixel farthest from it in contrast.
inline double textContrast(const QImage& image, const QRect& area) {
    const QHash<QRgb, int> counts = colourCounts(image, area);
    const QRgb fill = groundOf(counts);
    double strongest = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        strongest = std::max(strongest, contrast(QColor(it.key()), QColor(fill)));
    return strongest;
}

// How well a label reads on the fill behind it, in the middle of a painted control.
inline double labelContrast(const QImage& image) {
    return textContrast(image,
                        QRect(image.width() / 4, image.height() / 4, image.width() / 2, image.height() / 2));
}

// The rows of a painted sheet drawn as one colour across nearly its whole width that stand out
// from its ground by at least `minContrast`: hard rules where a divider should be a faint hairline.
inline QList<int> hardRules(const QImage& image, double minContrast = 3.0) {
    const QRgb ground = groundOf(colourCounts(image, image.rect()));
    QList<int> rows;
    const int from = image.width() / 20, to = image.width() - image.width() / 20;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb first = image.pixel(from, y);
        bool uniform = true;
        for (int x = from; x < to && uniform; ++x)
            uniform = image.pixel(x, y) == first;
        if (uniform && contrast(QColor(first), QColor(ground)) >= minContrast)
            rows.append(y);
    }
    return rows;
}

} // namespace cadrel::test
