#pragma once

#include <QImage>
#include <QWidget>

#include <algorithm>

namespace cadrel::test {

// The brightest grey in the middle of a widget as painted (its rounded corners, where the
// background shows, left out): white text shows as 255.
inline int brightestInside(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    int most = 0;
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
        for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x)
            most = std::max(most, qGray(image.pixel(x, y)));
    return most;
}

} // namespace cadrel::test
