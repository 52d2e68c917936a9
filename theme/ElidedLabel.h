#pragma once

#include <QLabel>

namespace cadrel::theme {

// A one-line plain-text label that may get narrower than its text: it then shortens the text with
// "…" (at the end, or in the middle for addresses and tokens whose both ends matter) instead of
// widening its row. A line end in the text shows as a space, so the label stays one line high.
// text() and the tooltip are always the whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr,
                         Qt::TextElideMode mode = Qt::ElideRight);

    void setText(const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The text as drawn at the label's width: ending in "…" (or cut in the middle) when shortened.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode m_mode;
    // The text as shown: on one line.
    QString m_line;
};

} // namespace cadrel::theme
