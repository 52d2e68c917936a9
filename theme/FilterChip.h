#pragma once

#include <QAbstractButton>

#include <functional>
#include <optional>

namespace cadrel::theme {

// A capsule button for a filter: accent-filled with white text while selected, the subtle fill
// with primary text otherwise. Clicking calls the action (and emits clicked()); the owner decides
// the selection.
class FilterChip : public QAbstractButton {
    Q_OBJECT
public:
    struct Colors {
        QColor fill;
        QColor text;
        QColor border; // none when invalid
    };

    FilterChip(const QString& title, std::optional<QString> icon, bool isSelected,
               std::function<void()> action = {}, QWidget* parent = nullptr);

    QString title() const { return text(); }
    std::optional<QString> icon() const { return m_icon; }
    void setIcon(std::optional<QString> symbol);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    Colors colors() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int iconSize() const;

    std::optional<QString> m_icon;
    bool m_selected;
    std::function<void()> m_action;
};

} // namespace cadrel::theme
