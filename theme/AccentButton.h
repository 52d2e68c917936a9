#pragma once

#include <QAbstractButton>

namespace cadrel::theme {

// A borderless button whose label sits on the accent colour in a rounded rectangle: the action of
// an empty state.
class AccentButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit AccentButton(const QString& title, QWidget* parent = nullptr);

    QColor fillColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace cadrel::theme
