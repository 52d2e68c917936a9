#pragma once

#include "theme/Appearance.h"

#include <QColor>

namespace cadrel::theme {

// A colour with one variant for light appearances and one for dark ones, resolved each time it is
// drawn. Immutable once built.
class DynamicColor {
public:
    DynamicColor(const QColor& light, const QColor& dark) : m_light(light), m_dark(dark) {}

    const QColor& light() const { return m_light; }
    const QColor& dark() const { return m_dark; }

    const QColor& resolve(Appearance appearance) const {
        return appearance == Appearance::dark ? m_dark : m_light;
    }
    const QColor& resolve(const QPalette& palette) const { return resolve(appearanceOf(palette)); }
    const QColor& resolve(const QWidget* widget) const { return resolve(appearanceOf(widget)); }

    friend bool operator==(const DynamicColor&, const DynamicColor&) = default;

private:
    QColor m_light;
    QColor m_dark;
};

} // namespace cadrel::theme
