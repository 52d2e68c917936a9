#pragma once

#include <QColor>
#include <QWidget>

namespace cadrel::app {

// A small filled circle beside a status text, painted rather than set as a glyph so it has the
// same size and colour under every font.
class StatusDot : public QWidget {
    Q_OBJECT
public:
    explicit StatusDot(const QColor& color, QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    QSize sizeHint() const override { return {6, 6}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

} // namespace cadrel::app
