#pragma once

#include <QProxyStyle>

class QAbstractButton;

namespace cadrel::theme {

// The full-width primary button: white headline label on the accent colour (a deep system red when
// destructive), 50 high, rounded 12, dimmed to 0.8 while pressed. Set it on a push button with
// apply(); other controls keep the application's style.
class PrimaryButtonStyle : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr int height = 50;
    static constexpr qreal cornerRadius = 12;
    static constexpr qreal pressedOpacity = 0.8;

    explicit PrimaryButtonStyle(bool isDestructive = false);

    // Gives `button` this style (owned by the button) and its full-width, fixed-height shape.
    static PrimaryButtonStyle* apply(QAbstractButton* button, bool isDestructive = false);

    bool isDestructive() const { return m_destructive; }
    void setIsDestructive(bool destructive) { m_destructive = destructive; }

    QColor fillColor(const QWidget* widget) const;
    // 0.8 while pressed, else 1.
    static qreal opacity(QStyle::State state);

    void polish(QWidget* widget) override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;

private:
    bool m_destructive;
};

} // namespace cadrel::theme
