#pragma once

#include <QLabel>

namespace cadrel::app {

// A one-line plain-text label that may get narrower than its text: it then ends in "…" instead of
// widening its row. text() is always the whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace cadrel::app
