/*
 * Lays the two panes out in a splitter and tells the controller whether the view is on screen.
 * Each show reports it visible before asking for the models, and each hide reports the opposite.
 */
#include "app/playground/PlaygroundView.h"

#include "app/playground/PlaygroundController.h"
#include "app/playground/PlaygroundEditorPane.h"
#include "app/playground/PlaygroundResponsePane.h"

#include <QHBoxLayout>
#include <QSplitter>

namespace cadrel::app {

PlaygroundView::PlaygroundView(PlaygroundController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_editor(new PlaygroundEditorPane(controller)),
      m_response(new PlaygroundResponsePane(controller)) {
    setObjectName(QStringLiteral("PlaygroundView"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    // The panes were created without a parent; the splitter takes ownership as each is added.
    splitter->addWidget(m_editor);
    splitter->addWidget(m_response);
    // Stretch 0 against 1 sends the extra width to the response pane when the window grows.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({380, 600});
    layout->addWidget(splitter);
}

void PlaygroundView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_controller.setPaneVisible(true);
    m_controller.loadModels(false);
}

void PlaygroundView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_controller.setPaneVisible(false);
}

} // namespace cadrel::app
