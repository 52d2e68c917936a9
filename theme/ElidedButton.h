#pragma once

#include <QPushButton>

namespace cadrel::theme {

// A push button that may get narrower than its title: it then shortens the title with "…" instead
// of cutting it off or widening its row. text() and the tooltip are always the whole title.
class ElidedButton : public QPushButton {
    Q_OBJECT

public:
    explicit ElidedButton(const QString& text, QWidget* parent = nullptr);

    void setText(const QString& text);
    QSize minimumSizeHint() const override;
    // Whether the title is shown shortened at the button's present width.
    bool isElided() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The room the style leaves for the title at width `width`.
    int textRoom(int width) const;
};

} // namespace cadrel::theme
