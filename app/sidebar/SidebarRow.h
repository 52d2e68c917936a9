#pragma once

#include <QAbstractButton>
#include <QColor>

#include <optional>

namespace cadrel::app {

// One smart-list or tool row of the sidebar: symbol, title and, from 1 up, a count.
class SidebarRow : public QAbstractButton {
    Q_OBJECT

public:
    SidebarRow(const QString& title, const QString& symbol, std::optional<QColor> symbolColor,
               QWidget* parent = nullptr);

    QString title() const { return text(); }
    const QString& symbol() const { return m_symbol; }
    std::optional<qint64> count() const { return m_count; }
    void setCount(std::optional<qint64> count);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // What the row draws at its right edge: the count from 1 up, else nothing.
    QString countText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_symbol;
    std::optional<QColor> m_symbolColor;
    std::optional<qint64> m_count;
    bool m_selected = false;
    bool m_hovering = false;
};

} // namespace cadrel::app
