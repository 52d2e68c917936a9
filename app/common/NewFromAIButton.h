#pragma once

#include <QToolButton>

#include <functional>

namespace cadrel::app {

// The toolbar's "New from AI" button; it carries no shortcut of its own.
class NewFromAIButton : public QToolButton {
    Q_OBJECT
public:
    explicit NewFromAIButton(std::function<void()> onTap, QWidget* parent = nullptr);
};

} // namespace cadrel::app
