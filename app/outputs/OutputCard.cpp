/*
 * Fills the widget's whole rectangle through the shared card painter, which takes the theme's
 * surface colour by default.
 */
#include "app/outputs/OutputCard.h"

#include "app/outputs/OutputCardPainter.h"

#include <QPainter>

namespace cadrel::app {

OutputCard::OutputCard(qreal radius, QWidget* parent) : QWidget(parent), m_radius(radius) {}

void OutputCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    OutputCardPainter::paintCard(painter, this, QRectF(rect()), m_radius);
}

} // namespace cadrel::app
