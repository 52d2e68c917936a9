#pragma once

#include <QToolButton>

#include <functional>

namespace cadrel::app {

// The toolbar's "New Prompt" control: a click on its body starts a blank prompt; its menu also
// offers a template or AI. The menu's shortcuts are shown, not registered: the File menu owns
// Ctrl+N, Ctrl+Shift+N and Ctrl+Alt+N, and one combination bound twice would answer neither.
class CreatePromptMenu : public QToolButton {
    Q_OBJECT
public:
    CreatePromptMenu(std::function<void()> onBlank, std::function<void()> onFromTemplate,
                     std::function<void()> onCreateWithAI, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace cadrel::app
