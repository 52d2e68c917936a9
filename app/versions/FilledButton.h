#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QMargins>

namespace cadrel::app {

// The version history's small buttons (Copy, Restore, Refresh, the mode segments, the compare
// menu's label): an optional tinted symbol and a text on a rounded fill, with an optional outline.
// Its owner sets the colours again when the appearance or the state changes.
class FilledButton : public QAbstractButton {
    Q_OBJECT

public:
    struct Style {
        QColor fill;
        QColor foreground;
        QColor outline; // invalid: none
        qreal outlineWidth = 0.5;
        qreal radius = 6;
    };

    explicit FilledButton(const QString& text = {}, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    void setStyle(const Style& style);
    const Style& style() const { return m_style; }
    void setPadding(const QMargins& padding);
    // A fixed square size (the list's copy button) instead of the content's.
    void setSquare(int side);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    Style m_style;
    QMargins m_padding{8, 4, 8, 4};
    int m_square = 0;
    int m_iconSize = 10;
};

} // namespace cadrel::app
