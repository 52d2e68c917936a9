#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <QWidget>

#include <functional>

namespace cadrel::theme {

// A symbol image standing alone in a row (before a title, a search field): drawn in one colour
// that is taken from the palette on every paint, so it is right in light and dark from the first
// showing and follows a switch of the appearance.
class SymbolLabel : public QWidget {
    Q_OBJECT

public:
    using ColorOf = std::function<QColor(const QPalette& palette)>;

    SymbolLabel(const QString& symbol, int size, ColorOf color, QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    // The colour it draws in now.
    QColor color() const { return m_color(palette()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    int m_size;
    ColorOf m_color;
};

} // namespace cadrel::theme
