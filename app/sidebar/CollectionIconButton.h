#pragma once

#include <QPushButton>

#include <optional>

namespace cadrel::app {

// The collection sheet's icon field: a small box showing the chosen emoji (the folder symbol when
// there is none), what a click does, and a chevron at the far end, across the whole form. A click
// opens the emoji picker.
class CollectionIconButton : public QPushButton {
    Q_OBJECT

public:
    explicit CollectionIconButton(QWidget* parent = nullptr);

    // The emoji shown in the box; absent shows the folder symbol.
    void setEmoji(const std::optional<QString>& emoji);
    const std::optional<QString>& emoji() const { return m_emoji; }
    // Where the box with the emoji or the folder is drawn.
    QRect iconBox() const;
    // Where the chevron is drawn.
    QRect chevronRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QString> m_emoji;
};

} // namespace cadrel::app
