#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace cadrel::theme {

// A small indeterminate progress indicator: a turning arc in one colour.
class SmallSpinner : public QWidget {
    Q_OBJECT
public:
    explicit SmallSpinner(const QColor& color, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_color;
    QTimer m_timer;
    int m_angle = 0;
};

} // namespace cadrel::theme
