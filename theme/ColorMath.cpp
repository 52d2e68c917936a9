/*
 * Stateless helpers that build, fade, blend and format colours, and turn a list of colours into a
 * linear gradient.
 */
#include "theme/ColorMath.h"

namespace cadrel::theme::ColorMath {

QColor rgb(double red, double green, double blue, double opacity) {
    return QColor::fromRgbF(float(red), float(green), float(blue), float(opacity));
}

QColor rgb255(int red, int green, int blue) {
    return QColor(red, green, blue);
}

QColor withOpacity(const QColor& color, double factor) {
    QColor result = color;
    result.setAlphaF(float(color.alphaF() * factor));
    return result;
}

QString css(const QColor& color) {
    // Qt's number formatting here ignores the locale, so the decimal point stays a point: opaque
    // red gives "rgba(255,0,0,1.000)".
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}

QColor mixed(const QColor& from, const QColor& to, double amount) {
    // The amount is not clamped here; 0.5 between 0.2 and 1.0 gives 0.6.
    const auto mix = [amount](float a, float b) { return double(a) + (double(b) - double(a)) * amount; };
    return rgb(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
               mix(from.alphaF(), to.alphaF()));
}

QLinearGradient gradient(const QList<QColor>& stops, GradientDirection direction) {
    const QPointF end = direction == GradientDirection::leadingToTrailing ? QPointF(1, 0.5) : QPointF(1, 1);
    const QPointF start = direction == GradientDirection::leadingToTrailing ? QPointF(0, 0.5) : QPointF(0, 0);
    QLinearGradient result(start, end);
    result.setCoordinateMode(QGradient::ObjectMode);
    // Stop i sits at i / (n - 1), so three colours land at 0, 0.5 and 1. A lone colour goes to 0,
    // which avoids 0 / 0.
    for (qsizetype i = 0; i < stops.size(); ++i)
        result.setColorAt(stops.size() == 1 ? 0.0 : double(i) / double(stops.size() - 1), stops.at(i));
    return result;
}

} // namespace cadrel::theme::ColorMath
