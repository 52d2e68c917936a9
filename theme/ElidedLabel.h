#pragma once

#include <QLabel>

namespace cadrel::theme {

// A one-line plain-text label that may get narrower than its text: it then shortens the text with
// "…" (at the end, or in the middle for addresses and tokens whose both ends matter) instead of
// widening its row. text() and the tooltip are always the whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr,
                         Qt::TextElideMode mode = Qt::ElideRight);

    void setText(const QString& text);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode m_mode;
};

} // namespace cadrel::theme
