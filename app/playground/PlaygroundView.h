#pragma once

#include <QWidget>

class QSplitter;

namespace cadrel::app {

class PlaygroundController;
class PlaygroundEditorPane;
class PlaygroundResponsePane;

// The library window's Playground section: the editor pane beside the response pane, both on the
// controller's shared model. Coming on screen applies a waiting load request and fetches the model
// list (the catalog's cache usually answers).
class PlaygroundView : public QWidget {
    Q_OBJECT

public:
    PlaygroundView(PlaygroundController& controller, QWidget* parent = nullptr);

    PlaygroundEditorPane* editor() const { return m_editor; }
    PlaygroundResponsePane* response() const { return m_response; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    PlaygroundController& m_controller;
    PlaygroundEditorPane* m_editor;
    PlaygroundResponsePane* m_response;
};

} // namespace cadrel::app
