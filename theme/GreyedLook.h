#pragma once

#include <QObject>

class QWidget;

namespace cadrel::theme {

// A control whose colours are all its own (a style sheet and an icon painted in a set colour)
// draws the same whether it is enabled or not. Followed, it fades while disabled, so a greyed
// control reads as one in light and dark.
class GreyedLook : public QObject {
    Q_OBJECT

public:
    static void follow(QWidget* widget);
    static constexpr double fadedOpacity = 0.4;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit GreyedLook(QWidget* widget);
    static void apply(QWidget* widget);
};

} // namespace cadrel::theme
