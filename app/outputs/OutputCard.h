#pragma once

#include <QWidget>

namespace cadrel::app {

// A container drawn as a rounded card: the surface colour with a hairline outline.
class OutputCard : public QWidget {
    Q_OBJECT
public:
    explicit OutputCard(qreal radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius;
};

} // namespace cadrel::app
